/*
 * Routes each message to the open project's archive, when archiving is on, and then to the lists
 * if they are set; after each archived line the archive's reports come back as red System lines
 * that take the same route.
 */
#include "messages/LuventoMessageOutput.h"

#include "messages/LuventoArchiveSettings.h"
#include "messages/MessageArchive.h"
#include "platform/Colour.h"

CLuventoMessageOutput::CLuventoMessageOutput(CLuventoArchiveSettings& settings, ArchiveLookup archive)
    : settings_(settings), archive_(std::move(archive)) {}

void CLuventoMessageOutput::Archive(const std::string& text) {
  // With no lookup, the flag off or no archive found, the message only goes on to the lists.
  if (!settings_.IsArchiveOn() || !archive_) return;
  CMessageArchive* archive = archive_();
  if (!archive) return;
  archive->ArchiveMessage(text);
  // The reports are archived in turn: while a loss lasts they are only counted, and the
  // end of a loss goes into the file it resumed.
  Report(*archive);
}

void CLuventoMessageOutput::Report(CMessageArchive& archive) {
  for (const std::string& report : archive.TakeReports()) AddSystemMessage(report, colours::kError);
}

void CLuventoMessageOutput::AddLuventoMessage(const std::string& text, COLORREF colour) {
  Archive(text);
  if (lists_) lists_->AddLuventoMessage(text, colour);
}

void CLuventoMessageOutput::AddSystemMessage(const std::string& text, COLORREF colour) {
  // Counted before archiving, so red lines the archive itself reports are counted too.
  if (colour == colours::kError) ++redSystemLines_;
  Archive(text);
  if (lists_) lists_->AddSystemMessage(text, colour);
}

void CLuventoMessageOutput::ToggleArchiving() {
  settings_.SetArchiveOn(!settings_.IsArchiveOn());
  if (!archive_) return;
  // The current file goes into the ZIP whether archiving was just switched on or off.
  if (CMessageArchive* archive = archive_()) {
    archive->CloseArchiveFile();
    Report(*archive);
  }
}

bool CLuventoMessageOutput::IsArchiving() const { return settings_.IsArchiveOn(); }
