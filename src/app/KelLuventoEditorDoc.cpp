#include "app/KelLuventoEditorDoc.h"

#include "platform/StrPrintf.h"
#include "resources/StringTable.h"

CKelLuventoEditorDoc::CKelLuventoEditorDoc(ILuventoBoxHost& host, ILuventoMessageOutput& messages)
    : installations_(host), messages_(&messages) {}

CKelLuventoEditorDoc::~CKelLuventoEditorDoc() { StopAllSequences(); }

bool CKelLuventoEditorDoc::AddRunningSequence(std::unique_ptr<CLuventoColorSequence> sequence) {
  if (!sequence) return false;
  StopRunningSequence(sequence->GetInstallationGid());
  running_.push_back(std::move(sequence));
  CLuventoColorSequence& started = *running_.back();
  started.Start(this);
  messages_->AddLuventoMessage(StrPrintfV(LoadResourceString(IDS_SEQ_STARTED).c_str(), started.GetFilePath().c_str()),
                               colours::kNormal);
  return true;
}

void CKelLuventoEditorDoc::StopRunningSequence(const GUID& installation) {
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    if ((*it)->GetInstallationGid() != installation) continue;
    std::unique_ptr<CLuventoColorSequence> sequence = std::move(*it);
    running_.erase(it);
    sequence->Stop();
    ReportStopped(*sequence);
    return;
  }
}

void CKelLuventoEditorDoc::StopAllSequences() {
  std::vector<std::unique_ptr<CLuventoColorSequence>> stopping = std::move(running_);
  running_.clear();
  for (auto& sequence : stopping) {
    sequence->Stop();
    ReportStopped(*sequence);
    sequence.reset();
  }
}

void CKelLuventoEditorDoc::StepAllSequences() {
  // By index: a report made during a step must not leave this loop on a dangling iterator.
  for (std::size_t i = 0; i < running_.size(); ++i) running_[i]->Step(installations_);
}

const CLuventoColorSequence* CKelLuventoEditorDoc::GetRunningSequenceAt(int index) const {
  return index >= 0 && index < GetRunningSequenceCount() ? running_[static_cast<std::size_t>(index)].get() : nullptr;
}

void CKelLuventoEditorDoc::Tick() {
  if (installations_.AreAllConnected()) StepAllSequences();
}

void CKelLuventoEditorDoc::SendValue(const GUID& dataPoint, std::int32_t code, std::int32_t status,
                                     const Variant& value) {
  if (station_) station_->SendValuePacket(dataPoint, code, status, value);
}

void CKelLuventoEditorDoc::NotifyDataPointChanged(const GUID& installation, const GUID& dataPoint) {
  if (views_) views_->UpdateAllViews(ILuventoDocViewPort::kUpdateDataPointChanged, installation, dataPoint);
}

void CKelLuventoEditorDoc::ReportStopped(const CLuventoColorSequence& sequence) {
  messages_->AddLuventoMessage(StrPrintfV(LoadResourceString(IDS_SEQ_STOPPED).c_str(), sequence.GetFilePath().c_str()),
                               colours::kNormal);
}
