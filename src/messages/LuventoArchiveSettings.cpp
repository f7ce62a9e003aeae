/*
 * Holds the archive flag and both size limits and mirrors them into the user store: Read loads
 * each value with its default and writes all three back, and the setters write their changes at
 * once.
 */
#include "messages/LuventoArchiveSettings.h"

#include "support/RegistryAccess.h"

namespace {
constexpr const char* kArchiveLuvento = "ArchiveLuvento";
constexpr const char* kMaxFileSize = "MaxFileSize";
constexpr const char* kMaxArchiveSize = "MaxArchiveSize[MB]";
}  // namespace

void CLuventoArchiveSettings::Read(CRegistryAccess& userStore) {
  // Until Read has run the store is null, and the setters change only the in-memory values.
  store_ = &userStore;
  archiveOn_ = userStore.ReadNumber(kSection, kArchiveLuvento, 0) != 0;
  maxFileSize_ = userStore.ReadNumber(kSection, kMaxFileSize, 1000000);
  maxArchiveSize_ = userStore.ReadNumber(kSection, kMaxArchiveSize, 0);
  userStore.WriteNumber(kSection, kArchiveLuvento, archiveOn_ ? 1 : 0);
  userStore.WriteNumber(kSection, kMaxFileSize, maxFileSize_);
  userStore.WriteNumber(kSection, kMaxArchiveSize, maxArchiveSize_);
}

void CLuventoArchiveSettings::SetArchiveOn(bool on) {
  archiveOn_ = on;
  if (store_) store_->WriteNumber(kSection, kArchiveLuvento, on ? 1 : 0);
}

void CLuventoArchiveSettings::SetLimits(std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB) {
  maxFileSize_ = maxFileSize;
  maxArchiveSize_ = maxArchiveSizeMB;
  if (!store_) return;
  store_->WriteNumber(kSection, kMaxFileSize, maxFileSize_);
  store_->WriteNumber(kSection, kMaxArchiveSize, maxArchiveSize_);
}
