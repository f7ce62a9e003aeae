#include "messages/LuventoMessageOutput.h"

#include "messages/LuventoArchiveSettings.h"
#include "messages/MessageArchive.h"

CLuventoMessageOutput::CLuventoMessageOutput(CLuventoArchiveSettings& settings, ArchiveLookup archive)
    : settings_(settings), archive_(std::move(archive)) {}

void CLuventoMessageOutput::Archive(const std::string& text) {
  if (!settings_.IsArchiveOn() || !archive_) return;
  if (CMessageArchive* archive = archive_()) archive->ArchiveMessage(text);
}

void CLuventoMessageOutput::AddLuventoMessage(const std::string& text, COLORREF colour) {
  Archive(text);
  if (lists_) lists_->AddLuventoMessage(text, colour);
}

void CLuventoMessageOutput::AddSystemMessage(const std::string& text, COLORREF colour) {
  Archive(text);
  if (lists_) lists_->AddSystemMessage(text, colour);
}

void CLuventoMessageOutput::ToggleArchiving() {
  settings_.SetArchiveOn(!settings_.IsArchiveOn());
  if (!archive_) return;
  if (CMessageArchive* archive = archive_()) archive->CloseArchiveFile();
}

bool CLuventoMessageOutput::IsArchiving() const { return settings_.IsArchiveOn(); }
