#pragma once
// The application's settings that the main document uses, read at start by the
// application and handed in; the archive limits are written back when the user changes
// them.
#include <cstdint>
#include <string>

#include "model/LuventoEditPrjXMLPassword.h"
#include "model/LuventoEditPrjXMLReader.h"

class ILuventoDocSettings {
 public:
  virtual ~ILuventoDocSettings() = default;
  // Project packets per timer tick beyond the first.
  virtual std::uint32_t GetPvCmdPollCycleMax() const = 0;
  virtual std::uint32_t GetMaxFileSize() const = 0;
  virtual std::uint32_t GetMaxArchiveSize() const = 0;
  // Stores both limits and writes them to the settings at once.
  virtual void SetArchiveLimits(std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB) = 0;
  virtual std::string GetReportHtmlPath() const = 0;
  // The key that enciphers the installations' passwords in the project file.
  virtual std::string GetProjectPasswordKey() const { return std::string(CLuventoEditPrjXMLPassword::kDefaultKey); }
  // The largest project file the document reads, in bytes.
  virtual std::uint64_t GetMaxProjectFileSize() const { return CLuventoEditPrjXMLReader::kDefaultMaxFileSize; }
  // How long after a change the project is saved at the latest, in milliseconds.
  virtual std::uint32_t GetSaveDelayMs() const { return kDefaultSaveDelayMs; }

  static constexpr std::uint32_t kDefaultSaveDelayMs = 1000;
  // How many requests a second a fade sends to one box at most.
  virtual std::uint32_t GetFadeRate() const { return kDefaultFadeRate; }
  static constexpr std::uint32_t kDefaultFadeRate = 10;
  // A connected box without a request for this long is checked, in milliseconds.
  virtual std::uint32_t GetProbeIntervalMs() const { return kDefaultProbeIntervalMs; }
  static constexpr std::uint32_t kDefaultProbeIntervalMs = 30000;
};

// The settings' values alone, with the defaults of a first start.
class CLuventoDocSettingsValues final : public ILuventoDocSettings {
 public:
  std::uint32_t GetPvCmdPollCycleMax() const override { return pvCmdPollCycleMax; }
  std::uint32_t GetMaxFileSize() const override { return maxFileSize; }
  std::uint32_t GetMaxArchiveSize() const override { return maxArchiveSize; }
  void SetArchiveLimits(std::uint32_t file, std::uint32_t archiveMB) override {
    maxFileSize = file;
    maxArchiveSize = archiveMB;
  }
  std::string GetReportHtmlPath() const override { return reportHtmlPath; }
  std::uint32_t GetSaveDelayMs() const override { return saveDelayMs; }
  std::uint32_t GetFadeRate() const override { return fadeRate; }
  std::uint32_t GetProbeIntervalMs() const override { return probeIntervalMs; }

  std::uint32_t pvCmdPollCycleMax = 10;
  std::uint32_t probeIntervalMs = kDefaultProbeIntervalMs;
  std::uint32_t saveDelayMs = kDefaultSaveDelayMs;
  std::uint32_t fadeRate = kDefaultFadeRate;
  std::uint32_t maxFileSize = 1000000;
  std::uint32_t maxArchiveSize = 0;
  std::string reportHtmlPath;
};
