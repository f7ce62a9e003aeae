/*
 * Loads a named colour sequence from the directory fixed at construction and hands it to the
 * document's running sequences for one installation, stops an installation's sequence, and checks
 * the directory at start-up. The document is set from outside through SetDocument: without one,
 * starting fails and stopping does nothing.
 */
#include "app/LuventoSequenceService.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/KelLuventoEditorDoc.h"
#include "platform/StrPrintf.h"
#include "platform/Utf8.h"
#include "resources/StringTable.h"
#include "sequences/SequenceDirectory.h"
#include "sequences/SequenceLine.h"

namespace {

// Cuts kSequenceBlanks from both ends, so "  Dawn " gives "Dawn" and a name made only of blanks
// gives empty.
std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(kSequenceBlanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kSequenceBlanks) - first + 1);
}

}  // namespace

CLuventoSequenceService::CLuventoSequenceService(std::string sequenceDirectory, ILuventoMessageOutput& messages,
                                                 const IClock& clock)
    : directory_(std::move(sequenceDirectory)), messages_(&messages), clock_(&clock) {}

// An empty directory, a blank name or a missing document fails without any message; only a load
// failure reports a line. The joined path is what the messages show, and the resolved file is what
// gets loaded.
bool CLuventoSequenceService::StartSequence(const std::string& name, const GUID& installation) {
  if (directory_.empty()) return false;
  std::string trimmed = Trim(name);
  if (trimmed.empty()) return false;
  std::string path = JoinSequencePath(directory_, trimmed);
  if (!document_) return false;

  auto sequence = std::make_unique<CLuventoColorSequence>(*clock_);
  std::optional<std::filesystem::path> file = ResolveSequenceFile(directory_, trimmed);
  if (!file || !sequence->LoadFromFile(path, *file)) {
    messages_->AddLuventoMessage(
        StrPrintfV(LoadResourceString(IDS_SEQ_LOAD_FAILED).c_str(), Utf8Abbreviate(path).c_str()), colours::kError);
    return false;
  }
  messages_->AddLuventoMessage(
      StrPrintfV(LoadResourceString(IDS_SEQ_LOADED).c_str(), Utf8Abbreviate(path).c_str(), sequence->GetStepCount()),
      colours::kNormal);
  // An empty sequence is reported as loaded with 0 steps, but it is not started and the call
  // returns false.
  if (sequence->GetStepCount() == 0) return false;
  sequence->SetInstallationGid(installation);
  return document_->AddRunningSequence(std::move(sequence));
}

bool CLuventoSequenceService::StopSequence(const GUID& installation) {
  if (document_) document_->StopRunningSequence(installation);
  return true;
}

bool CLuventoSequenceService::CheckSequenceDirectory(std::string& message) const {
  // Cleared first, so a true result always leaves the message empty.
  message.clear();
  if (directory_.empty()) {
    message = LoadResourceString(IDS_SEQDIR_EMPTY);
    return false;
  }
  std::error_code ec;
  // The error_code overload does not throw; an error is reported the same way as a directory that
  // does not exist.
  std::filesystem::file_status status = std::filesystem::status(directory_, ec);
  if (ec || !std::filesystem::exists(status)) {
    message = StrPrintfV(LoadResourceString(IDS_SEQDIR_NOT_EXIST).c_str(), directory_.c_str());
    return false;
  }
  if (!std::filesystem::is_directory(status)) {
    message = StrPrintfV(LoadResourceString(IDS_SEQDIR_NOT_DIRECTORY).c_str(), directory_.c_str());
    return false;
  }
  return true;
}
