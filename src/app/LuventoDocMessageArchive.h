#pragma once
// The message archive of the messages layer as the main document drives it, and the
// maker the application hands to the document.
#include "app/LuventoDocArchive.h"
#include "messages/MessageArchive.h"

class CLuventoDocMessageArchive final : public ILuventoDocArchive {
 public:
  CLuventoDocMessageArchive(const std::string& folder, std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB,
                            const IClock& clock);

  void ArchiveMessage(const std::string& text) override { archive_.ArchiveMessage(text); }
  void CloseArchiveFile() override { archive_.CloseArchiveFile(); }
  void CheckArchiveFile() override { archive_.CheckArchiveFile(); }
  void SetLimits(std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB) override;
  std::vector<std::string> TakeReports() override { return archive_.TakeReports(); }

  // For the application's message output, which writes archived lines itself.
  CMessageArchive& GetMessageArchive() { return archive_; }

  // A maker of archives on the clock's time.
  static LuventoDocArchiveFactory Factory(const IClock& clock = SystemClock::Instance());

 private:
  CMessageArchive archive_;
};
