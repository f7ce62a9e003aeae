#pragma once
// The settings the editor reads at start, from three stores: the machine store and the
// user store rooted at "Software\Morvanti\KelC\KelLuventoEditor", and the suite's path
// store at "Software\Morvanti\KelC". Every user value is written back at once with the
// value in effect, so that the defaults appear after the first start.
#include <cstdint>
#include <string>

#include "app/LuventoDocSettings.h"
#include "messages/LuventoArchiveSettings.h"
#include "box/BoxSettings.h"

class CRegistryAccess;
class RegistryHive;

class CLuventoEditorSettings final : public ILuventoDocSettings {
 public:
  static constexpr std::uint32_t kPollCycleLimit = 1000;
  static constexpr std::uint32_t kRegVersion = 3;

  // Stores already given their paths and roots.
  CLuventoEditorSettings(CRegistryAccess& machine, CRegistryAccess& user, CRegistryAccess& paths);

  // Discards the user's stored window layout when it was written by another version of
  // the settings: reads "Settings"/"RegVersion" and writes the current one.
  static void CheckSettingsVersion(RegistryHive& userHive);

  // Reads every setting in its order and writes the user values back.
  void ReadAll();

  const CLuventoBoxSettings& GetBoxSettings() const { return box_; }
  CLuventoArchiveSettings& GetArchiveSettings() { return archive_; }
  bool GetAskForQuit() const { return askForQuit_; }
  const std::string& GetReportHtml() const { return reportHtml_; }
  const std::string& GetReportPrintTemplatePath() const { return reportPrintTemplatePath_; }
  const std::string& GetReportPrintTemplate() const { return reportPrintTemplate_; }
  // "Temp" without a trailing separator.
  const std::string& GetTemporaryDirectory() const { return temporaryDirectory_; }
  // "App" + "/LuventoEditor/Sequences".
  const std::string& GetSequenceDirectory() const { return sequenceDirectory_; }
  // The manual: "Help" + "/KelLuventoEditor.pdf".
  const std::string& GetHelpDocument() const { return helpDocument_; }

  // ILuventoDocSettings
  std::uint32_t GetPvCmdPollCycleMax() const override { return pollCycleMax_; }
  std::uint32_t GetMaxFileSize() const override { return archive_.GetMaxFileSize(); }
  std::uint32_t GetMaxArchiveSize() const override { return archive_.GetMaxArchiveSize(); }
  void SetArchiveLimits(std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB) override {
    archive_.SetLimits(maxFileSize, maxArchiveSizeMB);
  }
  std::string GetReportHtmlPath() const override { return reportHtmlPath_; }
  std::string GetProjectPasswordKey() const override { return projectPasswordKey_; }
  std::uint64_t GetMaxProjectFileSize() const override { return maxProjectFileSize_; }
  std::uint32_t GetSaveDelayMs() const override { return saveDelayMs_; }
  std::uint32_t GetFadeRate() const override { return fadeRate_; }
  std::uint32_t GetProbeIntervalMs() const override { return probeIntervalMs_; }
  // A box takes one request at a time: beyond this a fade would only queue.
  static constexpr std::uint32_t kMaxFadeRate = 100;

 private:
  CRegistryAccess& machine_;
  CRegistryAccess& user_;
  CRegistryAccess& paths_;

  std::string reportHtmlPath_, reportHtml_, reportPrintTemplatePath_, reportPrintTemplate_;
  CLuventoArchiveSettings archive_;
  CLuventoBoxSettings box_;
  std::uint32_t pollCycleMax_ = 10;
  std::uint32_t saveDelayMs_ = kDefaultSaveDelayMs;
  std::uint32_t fadeRate_ = kDefaultFadeRate;
  std::uint32_t probeIntervalMs_ = kDefaultProbeIntervalMs;
  bool askForQuit_ = true;
  std::string projectPasswordKey_;
  std::uint64_t maxProjectFileSize_ = CLuventoEditPrjXMLReader::kDefaultMaxFileSize;
  std::string temporaryDirectory_;
  std::string sequenceDirectory_;
  std::string helpDocument_;
};
