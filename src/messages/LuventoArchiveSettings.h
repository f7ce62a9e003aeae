#pragma once
// The archive settings of the user store's "Archives" key: whether messages are archived
// and the two size limits. Read once at start and written back at once, so that the
// defaults appear in the store; the archiving flag is written again whenever it changes.
#include <cstdint>

class CRegistryAccess;

class CLuventoArchiveSettings {
 public:
  static constexpr const char* kSection = "Archives";

  // Reads the three values (missing ones take their defaults) and writes them back.
  void Read(CRegistryAccess& userStore);

  bool IsArchiveOn() const { return archiveOn_; }
  // Stores the flag and writes it at once as 0 or 1.
  void SetArchiveOn(bool on);
  std::uint32_t GetMaxFileSize() const { return maxFileSize_; }
  std::uint32_t GetMaxArchiveSize() const { return maxArchiveSize_; }
  // The archive settings dialog's OK: both limits, written at once.
  void SetLimits(std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB);

 private:
  CRegistryAccess* store_ = nullptr;
  bool archiveOn_ = false;
  std::uint32_t maxFileSize_ = 1000000;
  std::uint32_t maxArchiveSize_ = 0;
};
