#include "app/LuventoDocMessageArchive.h"

CLuventoDocMessageArchive::CLuventoDocMessageArchive(const std::string& folder, std::uint32_t maxFileSize,
                                                     std::uint32_t maxArchiveSizeMB, const IClock& clock)
    : archive_(folder, clock) {
  SetLimits(maxFileSize, maxArchiveSizeMB);
  // What a killed process left (text files outside the ZIP, the ZIP writer's temporary
  // file) is taken in now, not only at the first periodic check, which a service that
  // keeps being restarted would never reach.
  archive_.TakeInLeftovers();
}

void CLuventoDocMessageArchive::SetLimits(std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB) {
  archive_.SetMaxFileSize(maxFileSize);
  archive_.SetMaxArchiveSize(maxArchiveSizeMB);
}

LuventoDocArchiveFactory CLuventoDocMessageArchive::Factory(const IClock& clock) {
  return [&clock](const std::string& folder, std::uint32_t maxFileSize,
                  std::uint32_t maxArchiveSizeMB) -> std::unique_ptr<ILuventoDocArchive> {
    return std::make_unique<CLuventoDocMessageArchive>(folder, maxFileSize, maxArchiveSizeMB, clock);
  };
}
