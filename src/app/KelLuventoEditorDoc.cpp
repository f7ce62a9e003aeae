#include "app/KelLuventoEditorDoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "app/LuventoEditAppModel.h"
#include "app/UpdateMessage.h"
#include "model/LuventoEditPrjXMLReader.h"
#include "model/LuventoEditPrjXMLWriter.h"
#include "platform/AtomicFile.h"
#include "platform/ComError.h"
#include "platform/StrPrintf.h"
#include "resources/StringTable.h"
#include "station/LuventoPackets.h"
#include "suite/IKelAPacketFade.h"
#include "suite/IKelAPacketValue.h"
#include "suite/SuiteIds.h"

using namespace KELLUVENTOOBJECTS;

namespace {
const char* FormatNonFinite(double value) { return std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity"; }
}  // namespace

CKelLuventoEditorDoc::CKelLuventoEditorDoc(ILuventoBoxHost& host, ILuventoMessageOutput& messages,
                                           const IClock& clock)
    : installations_(host), messages_(&messages), clock_(&clock) {
  queue_.Create();
}

CKelLuventoEditorDoc::~CKelLuventoEditorDoc() {
  StopAllSequences();
  // A project still attached must not leave its packet source calling into a
  // destroyed document.
  UnregisterPacketSink();
  queue_.Release();
  if (app_ && app_->GetDocument() == this) app_->SetDocument(nullptr);
}

void* CKelLuventoEditorDoc::QueryGuid(const GUID& guid) {
  if (guid == IObserver::IID) return AsObserver();
  return CMvcModel::QueryGuid(guid);
}

void CKelLuventoEditorDoc::Update(std::int32_t type, IObserver* sender) {
  auto* message = new CUpdateMessage(type);
  UpdateAllObservers(sender, message);
  message->Release();
}

bool CKelLuventoEditorDoc::MayEdit() const { return app_ && app_->GetMayEdit(); }

// --- Project lifecycle ---------------------------------------------------------------

HRESULT CKelLuventoEditorDoc::OpenAndLock(const GUID& project, std::unique_ptr<CLuventoEditProjectModel>& model,
                                          bool& lockRefused) {
  lockRefused = false;
  if (!app_) return E_UNEXPECTED;
  model = std::make_unique<CLuventoEditProjectModel>();
  HRESULT hr = model->Open(project, app_);
  if (FAILED(hr)) {
    model.reset();
    return hr;
  }
  if (FAILED(hr = app_->LockProject(*model))) {
    lockRefused = true;
    // Only a lock that another process holds is "locked"; a folder that cannot be written
    // (or any other failure of the system) says what it is.
    const int cause = ErrnoFromHResult(hr);
    const std::string text = cause != 0
                                 ? StrPrintfV(LoadResourceString(IDS_PROJECT_LOCK_FAILED).c_str(), std::strerror(cause))
                                 : LoadResourceString(IDS_PROJECT_LOCKED);
    if (cause != 0) messages_->AddSystemMessage(text, colours::kError);
    if (ui_) ui_->ShowMessageBox(text, ILuventoDocUserInterface::BoxKind::Stop);
    model.reset();
  }
  return hr;
}

HRESULT CKelLuventoEditorDoc::OpenProjectAtStart(const GUID& project) {
  std::unique_ptr<CLuventoEditProjectModel> model;
  if (!project.IsNull()) {
    bool lockRefused = false;
    HRESULT hr = OpenAndLock(project, model, lockRefused);
    if (FAILED(hr)) return hr;
  }
  if (app_) app_->SetDocument(this);
  OnNewDocument();
  if (model) {
    std::string name = model->GetDisplayName();
    AttachProject(std::move(model));
    if (!model_) return E_FAIL;  // its file did not load, and this document does not run without it
    title_ = name;
  }
  return S_OK;
}

HRESULT CKelLuventoEditorDoc::OpenAnotherProject(const GUID& project) {
  if (project.IsNull()) return S_OK;
  if (model_) {
    if (model_->GetGid() == project) return S_OK;
    CloseProject();
  }
  std::unique_ptr<CLuventoEditProjectModel> model;
  bool lockRefused = false;
  HRESULT hr = OpenAndLock(project, model, lockRefused);
  if (FAILED(hr)) {
    // A component error goes back to the organizer; a refused lock ends the program.
    if (lockRefused && ui_) ui_->Quit(-1);
    return hr;
  }
  std::string name = model->GetDisplayName();
  AttachProject(std::move(model));
  title_ = name;
  return S_OK;
}

void CKelLuventoEditorDoc::OnNewDocument() {
  installations_.RemoveAll();
  connectAtStart_ = false;
  statusFolderGid_ = CoCreateGuid();
  connectionStateGid_ = CoCreateGuid();
  title_ = kDefaultTitle;
  Update(CUpdateMessage::kEverythingChanged);
  Update(CUpdateMessage::kAfterRebuild);
}

void CKelLuventoEditorDoc::AttachProject(std::unique_ptr<CLuventoEditProjectModel> model) {
  if (!model) return;
  model_ = std::move(model);
  saveDueAt_ = 0;
  // Nothing of the previous project may survive into this one, not even when the file
  // is missing or does not name the status identities.
  connectAtStart_ = false;
  statusFolderGid_ = CoCreateGuid();
  connectionStateGid_ = CoCreateGuid();
  ReadProjectFile();
  if (keepFileBeforeSave_ && refuseUnreadableProject_) {
    DropProjectUnsaved();
    return;
  }
  TakeSequencesToResume();
  Update(CUpdateMessage::kEverythingChanged);
  Update(CUpdateMessage::kAfterRebuild);
  RegisterPacketSink();
  // Under the project's lock nobody else writes its files: a temporary file no live write
  // holds is a killed process's, whatever its age.
  if (!model_->GetProjectFile().empty()) RemoveUnheldTemporaries(model_->GetProjectFile());
  if (archiveFactory_) {
    archive_ = archiveFactory_(model_->GetFolder(), settings_->GetMaxFileSize(), settings_->GetMaxArchiveSize());
    if (archive_) ReportArchive(*archive_);
  }
}

void CKelLuventoEditorDoc::ReadProjectFile() {
  keepFileBeforeSave_ = false;
  lastLoadError_.clear();
  std::string file = model_->GetProjectFile();
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return;
  installations_.RemoveAll();
  CLuventoEditPrjXMLReader reader(this, settings_->GetProjectPasswordKey(), settings_->GetMaxProjectFileSize());
  keepFileBeforeSave_ = FAILED(reader.Load(file));
  for (const std::string& warning : reader.GetWarnings()) messages_->AddSystemMessage(warning, colours::kError);
  if (!keepFileBeforeSave_) return;
  // Told at once, not only when the close moves the file aside.
  std::string reason = reader.GetParseErrorText();
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  lastLoadError_ = StrPrintfV(
      LoadResourceString(refuseUnreadableProject_ ? IDS_PROJECT_FILE_UNREADABLE_SERVICE : IDS_PROJECT_FILE_UNREADABLE)
          .c_str(),
      file.c_str(), reason.c_str());
  messages_->AddSystemMessage(lastLoadError_, colours::kError);
}

void CKelLuventoEditorDoc::DropProjectUnsaved() {
  keepFileBeforeSave_ = false;
  installations_.RemoveAll();
  if (app_) app_->UnlockProject();
  model_.reset();
  title_.clear();
}

void CKelLuventoEditorDoc::RegisterPacketSink() {
  const auto& source = model_->GetProjectExtension();
  if (!source) return;
  listener_ = MakeCom<CLuventoCmdListener>(static_cast<ILuventoPacketSink*>(this));
  std::uint32_t cookie = 0;
  if (FAILED(source->Advise(listener_.Get(), &cookie)) || cookie == 0) {
    listener_->DetachOwner();
    listener_.Reset();
    return;  // the project stays attached, without receiving packets
  }
  cookie_ = cookie;
}

void CKelLuventoEditorDoc::UnregisterPacketSink() {
  if (cookie_ && model_ && model_->GetProjectExtension()) model_->GetProjectExtension()->Unadvise(cookie_);
  cookie_ = 0;
  if (listener_) {
    listener_->DetachOwner();
    listener_.Reset();
  }
}

HRESULT CKelLuventoEditorDoc::CloseProject() {
  HRESULT saved = S_OK;
  if (model_) {
    // The fades end where they stand, and that is what the project keeps.
    fades_.EndAll();
    StopAllSequences();
    saved = Save();
    UnregisterPacketSink();
    // What arrived for this project before the sink was withdrawn is no longer answerable.
    EmptyPacketQueue();
    Disconnect();
    installations_.RemoveAll();
    boxWatch_.Clear();
    toResume_.clear();
    // The last text file is in the ZIP before the project is free: whoever locks it next
    // finds the archive complete and has it to itself.
    CloseArchive();
    if (app_) app_->UnlockProject();
    model_.reset();
    Update(CUpdateMessage::kEverythingChanged);
    Update(CUpdateMessage::kAfterRebuild);
  }
  CloseArchive();
  title_.clear();
  return saved;
}

HRESULT CKelLuventoEditorDoc::CloseDocument() {
  if (closing_) return S_OK;
  closing_ = true;
  EmptyPacketQueue();
  HRESULT saved = CloseProject();
  closing_ = false;
  return saved;
}

HRESULT CKelLuventoEditorDoc::Save() {
  if (!model_) return S_FALSE;
  // This save takes in every change: a background save still waiting would be older.
  saveDueAt_ = 0;
  saveWorker_.DropPendingAndWait();
  ReportBackgroundSaveFailures();
  lastSaveError_.clear();
  Update(CUpdateMessage::kAboutToSave);
  ComPtr<IKelALuventoProjectInfo> record;
  HRESULT hr = model_->GetProjectInfo(record.Put());
  if (FAILED(hr) || !record)
    return SaveFailed(StrPrintfV(LoadResourceString(IDS_PROJECT_RECORD_FAILED).c_str(), static_cast<unsigned>(hr)));
  record->SetLastModified(clock_->Now());
  // A record that cannot be stored does not keep the data from the file.
  HRESULT committed = model_->CommitProjectInfo(record.Get());
  std::string file = model_->GetProjectFile();
  if (keepFileBeforeSave_ && !KeepDamagedFile(file)) return E_FAIL;
  CLuventoEditPrjXMLWriter writer(settings_->GetProjectPasswordKey());
  std::error_code reason;
  if (FAILED(writer.Write(this, record.Get(), file, &reason)))
    return SaveFailed(StrPrintfV(LoadResourceString(IDS_PROJECT_SAVE_FAILED).c_str(), file.c_str(),
                                 reason ? reason.message().c_str() : "the project text could not be made"));
  std::string copy = (std::filesystem::path(model_->GetFolder()) / kReportFileName).string();
  if (FAILED(CLuventoEditPrjXMLWriter::CopyAtomically(file, copy, &reason)))
    return SaveFailed(
        StrPrintfV(LoadResourceString(IDS_REPORT_COPY_FAILED).c_str(), copy.c_str(), reason.message().c_str()));
  if (FAILED(committed))
    return SaveFailed(
        StrPrintfV(LoadResourceString(IDS_PROJECT_RECORD_FAILED).c_str(), static_cast<unsigned>(committed)));
  return S_OK;
}

void CKelLuventoEditorDoc::MarkModified() {
  if (!model_) return;
  const SteadyTime now = clock_->Steady();
  // A large project must not spend the machine on saving: the next background save waits
  // at least nine times as long as the last one took to make and write.
  const std::uint64_t delayMs = std::max<std::uint64_t>(settings_->GetSaveDelayMs(), 9 * saveWorker_.LastWriteMs());
  const SteadyTime delay = delayMs * filetime::kPerMillisecond;
  // The first change not yet saved sets the time; later ones join it, so that changes
  // that never stop still reach the disk.
  if (saveDueAt_ == 0 || saveDueAt_ > now + delay) saveDueAt_ = now + delay;
}

void CKelLuventoEditorDoc::SaveInBackground() {
  saveDueAt_ = 0;
  const std::string file = model_->GetProjectFile();
  if (file.empty()) return;
  if (keepFileBeforeSave_ && !KeepDamagedFile(file)) {
    PlanSaveRetry();  // its red line said why
    return;
  }
  ComPtr<IKelALuventoProjectInfo> record;
  HRESULT hr = model_->GetProjectInfo(record.Put());
  CLuventoEditPrjXMLSnapshot project;
  if (SUCCEEDED(hr) && record) {
    // The file says when its content last changed; the project's record is stored by the
    // full save (the Save command, the close).
    record->SetLastModified(clock_->Now());
    hr = CLuventoEditPrjXMLSnapshot::Take(this, record.Get(), project);
  }
  if (FAILED(hr) || !record) {
    TellBackgroundFailure(StrPrintfV(LoadResourceString(IDS_PROJECT_RECORD_FAILED).c_str(), static_cast<unsigned>(hr)));
    PlanSaveRetry();
    return;
  }
  // The copy beside the file serves readers of the project folder; a large project must
  // not write it twice at every save: at most once a minute here, always on a full save.
  const SteadyTime now = clock_->Steady();
  std::string copy;
  if (reportCopiedAt_ == 0 || now - reportCopiedAt_ >= kReportCopyIntervalMs * filetime::kPerMillisecond) {
    copy = (std::filesystem::path(model_->GetFolder()) / kReportFileName).string();
    reportCopiedAt_ = now;
  }
  saveWorker_.Submit({file, std::move(copy), std::move(project), settings_->GetProjectPasswordKey()});
}

void CKelLuventoEditorDoc::ReportBackgroundSaveFailures() {
  std::vector<std::string> failures = saveWorker_.TakeFailures();
  if (failures.empty()) {
    // A save that went through since the last failure: the next failure is told again.
    if (saveWorker_.WrittenCount() != writtenAtLastFailure_) {
      lastBackgroundFailure_.clear();
      saveRetryMs_ = 0;
      if (saveFailureTold_ && model_) {
        saveFailureTold_ = false;
        messages_->AddSystemMessage(
            StrPrintfV(LoadResourceString(IDS_PROJECT_SAVED_AGAIN).c_str(), model_->GetProjectFile().c_str()),
            colours::kNormal);
      }
    }
  } else {
    writtenAtLastFailure_ = saveWorker_.WrittenCount();
    for (std::string& text : failures) TellBackgroundFailure(std::move(text));
  }
  if (saveWorker_.IdleAfterFailure()) PlanSaveRetry();
}

void CKelLuventoEditorDoc::TellBackgroundFailure(std::string text) {
  // A disk that stays full is told once, not at every try.
  if (text == lastBackgroundFailure_) return;
  messages_->AddSystemMessage(text + LoadResourceString(IDS_SAVE_TRIED_AGAIN), colours::kError);
  lastBackgroundFailure_ = std::move(text);
  saveFailureTold_ = true;
}

void CKelLuventoEditorDoc::PlanSaveRetry() {
  // Already due (a newer change, or the retry planned): that save takes in everything.
  if (!model_ || saveDueAt_ != 0) return;
  saveRetryMs_ = saveRetryMs_ == 0 ? kFirstSaveRetryMs : std::min(2 * saveRetryMs_, kLastSaveRetryMs);
  saveDueAt_ = clock_->Steady() + saveRetryMs_ * filetime::kPerMillisecond;
  reportCopiedAt_ = 0;  // the copy may have been what failed
}

void CKelLuventoEditorDoc::FinishBackgroundSaves() {
  saveWorker_.WaitIdle();
  ReportBackgroundSaveFailures();
}

HRESULT CKelLuventoEditorDoc::SaveFailed(const std::string& text) {
  lastSaveError_ = text;
  messages_->AddSystemMessage(text, colours::kError);
  return E_FAIL;
}

// A project file that did not load would otherwise be replaced by the empty project, so
// it must be out of the way first; a second damaged load in the same second gets a
// suffix instead of replacing the first kept file.
bool CKelLuventoEditorDoc::KeepDamagedFile(const std::string& file) {
  const std::string stem = file + ".damaged-" + filetime::FormatLocal(clock_->Now(), "%Y%m%d-%H%M%S");
  std::string kept = stem;
  std::error_code ec = RenameWithoutReplacing(file, stem, kept);
  if (ec == std::errc::no_such_file_or_directory) {
    keepFileBeforeSave_ = false;  // gone meanwhile: nothing left to overwrite
    return true;
  }
  if (ec) {
    SaveFailed(StrPrintfV(LoadResourceString(IDS_PROJECT_FILE_NOT_KEPT).c_str(), file.c_str(), kept.c_str(),
                          ec.message().c_str()));
    return false;
  }
  keepFileBeforeSave_ = false;
  messages_->AddSystemMessage(StrPrintfV(LoadResourceString(IDS_PROJECT_FILE_DAMAGED).c_str(), kept.c_str()),
                              colours::kError);
  return true;
}

void CKelLuventoEditorDoc::Connect() {
  if (!model_ || model_->GetGid().IsNull()) return;
  SetConnectionState(installations_.ConnectAll());
  messages_->AddLuventoMessage(LoadResourceString(IDS_CONNECTION_ESTABLISHED), colours::kNormal);
  ResumeSequences();
}

// Nothing plays before the boxes are connected, so a "Start sequence" read as set would
// claim what is not so.
void CKelLuventoEditorDoc::TakeSequencesToResume() {
  toResume_.clear();
  for (int i = 0; i < installations_.GetCount(); ++i) {
    CLuventoInstallation* installation = installations_.GetAt(i);
    if (!installation) continue;
    CLuventoDataPoint* start = installation->GetDataPointByType(LuventoTypeStartSequence);
    const CLuventoDataPoint* name = installation->GetDataPointByType(LuventoTypeSequenceName);
    if (!start || !name || start->GetValue() == 0) continue;
    start->SetValue(0);
    if (!name->GetValueText().empty()) toResume_.push_back(installation->GetGid());
  }
}

// After a restart the building plays what it played before.
void CKelLuventoEditorDoc::ResumeSequences() {
  const std::vector<GUID> resuming = std::move(toResume_);
  toResume_.clear();
  for (const GUID& gid : resuming) {
    CLuventoInstallation* installation = installations_.Find(gid);
    if (!installation || playing_.count(gid)) continue;
    CLuventoDataPoint* start = installation->GetDataPointByType(LuventoTypeStartSequence);
    const std::string name = installation->GetDataPointByType(LuventoTypeSequenceName)->GetValueText();
    start->SetValue(1);
    if (SendAndEcho(*installation, *start, Variant(1.0), "resume")) {
      messages_->AddLuventoMessage(
          StrPrintfV(LoadResourceString(IDS_SEQ_RESUMED).c_str(), name.c_str(), installation->GetName().c_str()),
          colours::kNormal);
      continue;
    }
    // The box is not connected, the name may not be written, or the loader said why.
    start->SetValue(0);
    NotifyDataPointChanged(gid, start->GetGid());
    messages_->AddLuventoMessage(
        StrPrintfV(LoadResourceString(IDS_SEQ_NOT_RESUMED).c_str(), name.c_str(), installation->GetName().c_str()),
        colours::kError);
  }
}

void CKelLuventoEditorDoc::Disconnect() {
  installations_.DisconnectAll();
  SetConnectionState(false);
  messages_->AddLuventoMessage(LoadResourceString(IDS_CONNECTION_TERMINATED), colours::kNormal);
}

void CKelLuventoEditorDoc::SetConnectionState(bool on) {
  if (on == connected_) return;
  std::int32_t code = on ? suite::kConnected : suite::kNotConnected;
  if (model_) {
    try {
      SendPacket(luvento_packets::MakeStatusEvent(model_->GetGid(), clock_->Now(), code).Get());
    } catch (const ComError&) {
    }
  }
  SendValue(connectionStateGid_, 1, suite::kStatusValue, Variant(std::int32_t{on ? 1 : 0}));
  if (model_ && model_->GetProjectExtension()) model_->GetProjectExtension()->SetConnectionState(code);
  connected_ = on;
}

// --- Running sequences -----------------------------------------------------------------

bool CKelLuventoEditorDoc::AddRunningSequence(std::unique_ptr<CLuventoColorSequence> sequence) {
  if (!sequence) return false;
  const GUID installation = sequence->GetInstallationGid();
  StopRunningSequence(installation);
  running_.push_back(std::move(sequence));
  CLuventoColorSequence& started = *running_.back();
  started.Start(this);
  const Playing playing{&started, ++starts_};
  playing_[installation] = playing;
  // Sequences started again and again leave their old entries behind until those are
  // due: past a bound the schedule is made anew from the playing ones.
  if (schedule_.Size() > 2 * playing_.size() + 64) {
    schedule_.Clear();
    for (const auto& [gid, each] : playing_) PlanNextStep(gid, each);
  } else {
    PlanNextStep(installation, playing);
  }
  messages_->AddLuventoMessage(StrPrintfV(LoadResourceString(IDS_SEQ_STARTED).c_str(), started.GetFilePath().c_str()),
                               colours::kNormal);
  return true;
}

void CKelLuventoEditorDoc::StopRunningSequence(const GUID& installation) {
  auto found = playing_.find(installation);
  if (found == playing_.end()) return;
  CLuventoColorSequence* stopping = found->second.sequence;
  playing_.erase(found);
  auto it = std::find_if(running_.begin(), running_.end(), [&](const auto& s) { return s.get() == stopping; });
  if (it == running_.end()) return;
  std::unique_ptr<CLuventoColorSequence> sequence = std::move(*it);
  running_.erase(it);
  sequence->Stop();
  ReportStopped(*sequence);
}

void CKelLuventoEditorDoc::StopAllSequences() {
  std::vector<std::unique_ptr<CLuventoColorSequence>> stopping = std::move(running_);
  running_.clear();
  playing_.clear();
  schedule_.Clear();
  for (auto& sequence : stopping) {
    sequence->Stop();
    ReportStopped(*sequence);
    sequence.reset();
  }
}

void CKelLuventoEditorDoc::PlanNextStep(const GUID& installation, const Playing& playing) {
  if (!playing.sequence->IsRunning()) return;
  const SteadyTime at = playing.sequence->DueAt();
  if (at != CLuventoColorSequence::kNever) schedule_.Plan({at, installation, playing.start});
}

void CKelLuventoEditorDoc::StepAllSequences() {
  const std::vector<CLuventoSequenceSchedule::Entry> due = schedule_.TakeDue(clock_->Steady());
  for (const CLuventoSequenceSchedule::Entry& entry : due) {
    // Looked up for each: a report made during a step may stop or start sequences.
    auto it = playing_.find(entry.installation);
    if (it == playing_.end() || it->second.start != entry.start) continue;  // stopped or started anew since
    const Playing playing = it->second;
    playing.sequence->Step(installations_);
    if (!playing.sequence->IsRunning()) {
      playing_.erase(entry.installation);  // its installation went: it stays in the list, inert and silent
      continue;
    }
    PlanNextStep(entry.installation, playing);
  }
}

bool CKelLuventoEditorDoc::FadeTo(CLuventoInstallation& installation,
                                  const std::vector<std::pair<int, std::int32_t>>& values,
                                  std::chrono::milliseconds duration) {
  std::vector<CLuventoFadeTarget> targets;
  for (const auto& [type, value] : values) targets.push_back({type, static_cast<double>(value)});
  return fades_.FadeTo(installation, targets, duration);
}

std::optional<std::chrono::milliseconds> CKelLuventoEditorDoc::FadeDueIn() const {
  const SteadyTime due = fades_.NextDueAt();
  if (due == CLuventoFade::kNever) return std::nullopt;
  const SteadyTime now = clock_->Steady();
  if (due <= now) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds((due - now + filetime::kPerMillisecond - 1) / filetime::kPerMillisecond);
}

const CLuventoColorSequence* CKelLuventoEditorDoc::GetRunningSequenceAt(int index) const {
  return index >= 0 && index < GetRunningSequenceCount() ? running_[static_cast<std::size_t>(index)].get() : nullptr;
}

std::optional<CKelLuventoEditorDoc::SequenceProgress> CKelLuventoEditorDoc::GetSequenceProgress(
    const GUID& installation) const {
  auto found = playing_.find(installation);
  if (found == playing_.end() || !found->second.sequence->IsRunning()) return std::nullopt;
  const CLuventoColorSequence& sequence = *found->second.sequence;
  SequenceProgress progress;
  progress.file = sequence.GetFilePath();
  progress.count = sequence.GetStepCount();
  progress.step = std::clamp(static_cast<int>(sequence.GetStepIndex()), 0, progress.count);
  const SteadyTime due = sequence.DueAt();
  progress.paused = !installations_.AreAllConnected();
  if (due != CLuventoColorSequence::kNever && !progress.paused) {
    const SteadyTime now = clock_->Steady();
    const SteadyTime left = due > now ? due - now : 0;
    progress.secondsToNext = static_cast<std::int64_t>((left + filetime::kPerSecond - 1) / filetime::kPerSecond);
  }
  return progress;
}

void CKelLuventoEditorDoc::ReportStopped(const CLuventoColorSequence& sequence) {
  messages_->AddLuventoMessage(StrPrintfV(LoadResourceString(IDS_SEQ_STOPPED).c_str(), sequence.GetFilePath().c_str()),
                               colours::kNormal);
}

// --- Periodic processing and packets -----------------------------------------------------

void CKelLuventoEditorDoc::Tick() {
  ProcessPackets();
  fades_.Run();
  if (installations_.AreAllConnected()) StepAllSequences();
  boxWatch_.Run(settings_->GetProbeIntervalMs());
  if (model_ && saveDueAt_ != 0 && clock_->Steady() >= saveDueAt_) SaveInBackground();
  ReportBackgroundSaveFailures();
  if (archive_) {
    archive_->CheckArchiveFile();
    ReportArchive(*archive_);
  }
}

void CKelLuventoEditorDoc::ProcessPackets() { ProcessQueued(settings_->GetPvCmdPollCycleMax()); }

void CKelLuventoEditorDoc::CarryOutQueuedPackets() { ProcessQueued(std::nullopt); }

void CKelLuventoEditorDoc::ProcessQueued(std::optional<std::uint32_t> maxPasses) {
  std::uint64_t passes = 0;
  while (ComPtr<IKelAPacket> packet = queue_.TakeFirst()) {
    try {
      ProcessPacket(packet.Get());
    } catch (const std::exception&) {
      // The packet is dropped; the pass goes on with the next one.
    }
    if (maxPasses && ++passes > *maxPasses) {
      queue_.Remind();  // the rest comes in the next pass, not at the next tick
      break;
    }
  }
}

HRESULT CKelLuventoEditorDoc::PacketArrived(IKelAPacketCarrier* carrier) {
  if (!carrier) return E_POINTER;
  return queue_.Append(carrier);
}

void CKelLuventoEditorDoc::ProcessPacket(IKelAPacket* packet) {
  std::int16_t kind = 0;
  ThrowIfFailed(packet->get_Kind(&kind), IKelAPacket::IID);
  if (kind != suite::kDataPoint) return;
  std::int32_t code = 0;
  GUID dataPoint;
  ThrowIfFailed(packet->get_Code(&code), IKelAPacket::IID);
  ThrowIfFailed(packet->get_DataPoint(&dataPoint), IKelAPacket::IID);
  if (code == 1 || code == 3 || code == 4) {
    AnswerRead(dataPoint);
  } else if (code == 2) {
    Variant carried;
    ThrowIfFailed(packet->get_Value(&carried), IKelAPacket::IID);
    ApplyWrite(dataPoint, carried);
  }
}

void CKelLuventoEditorDoc::AnswerRead(const GUID& dataPoint) {
  if (dataPoint == connectionStateGid_) {
    SendValue(dataPoint, 2, suite::kStatusValue, Variant(std::int32_t{connected_ ? 1 : 0}));
    return;
  }
  if (!model_) return;
  const CLuventoDataPoint* point = installations_.FindDataPoint(dataPoint).dataPoint;
  if (!point || !point->CanWrite()) return;
  Variant value =
      point->GetKind() == DataPointKindString ? Variant(point->GetStringValue()) : Variant(point->GetValue());
  SendPacket(
      luvento_packets::MakeValuePairPacket(model_->GetGid(), clock_->Now(), dataPoint, point->GetTimeStamp(), value)
          .Get());
}

void CKelLuventoEditorDoc::ApplyWrite(const GUID& dataPoint, const Variant& carried) {
  if (carried.GetType() != Variant::Type::Interface || !carried.Interface()) return;
  ComPtr<IKelAPacketValue> packetValue;
  if (FAILED(carried.Interface().As(packetValue))) return;
  Variant value;
  ThrowIfFailed(packetValue->get_Value(&value), IKelAPacketValue::IID);
  if (value.IsEmpty() || value.GetType() == Variant::Type::Null) return;
  // A write may ask to glide there (Home Assistant's transition); most writers do not know it.
  std::uint32_t fadeMs = 0;
  if (ComPtr<IKelAPacketFade> fade; SUCCEEDED(packetValue.As(fade)) && fade) fade->get_FadeMs(&fadeMs);
  StoreAndSend(dataPoint, value, fadeMs);
}

bool CKelLuventoEditorDoc::WriteAsStation(const GUID& dataPoint, const Variant& value) {
  if (value.IsEmpty() || value.GetType() == Variant::Type::Null) return false;
  return StoreAndSend(dataPoint, value, 0);
}

bool CKelLuventoEditorDoc::StoreAndSend(const GUID& dataPoint, const Variant& value, std::uint32_t fadeMs) {
  const CLuventoInstallationMgr::DataPointRef found = installations_.FindDataPoint(dataPoint);
  if (!found.dataPoint) return false;
  CLuventoInstallation& installation = *found.installation;
  CLuventoDataPoint* point = found.dataPoint;
  if (!point->CanWrite()) return false;
  PersonWrote(installation.GetGid());
  Variant echo;
  if (point->GetKind() == DataPointKindString) {
    if (value.GetType() != Variant::Type::Text || !MayStoreText(*point, value.Text())) return false;
    point->SetStringValue(value.Text());
    echo = Variant(point->GetStringValue());
  } else {
    std::optional<double> number = value.ToDouble();
    if (!number) return false;
    if (!std::isfinite(*number)) {
      // Nothing is stored or sent, so nothing is acknowledged.
      messages_->AddSystemMessage(StrPrintfV(LoadResourceString(IDS_VALUE_NOT_A_NUMBER).c_str(),
                                             point->GetName().c_str(), FormatNonFinite(*number)),
                                  colours::kError);
      return false;
    }
    // The fade reports each value the box took, the last one the target.
    if (fadeMs > 0 && FadeWrite(installation, *point, *number, fadeMs)) return true;
    point->SetValue(*number);
    echo = Variant(point->GetValue());  // what the box received: the value after clamping
  }
  return SendAndEcho(installation, *point, echo, "station");
}

// The echo goes out once the box took the request, with the value the request carried
// (a newer write of the same quantities may have replaced this one while it waited).
bool CKelLuventoEditorDoc::SendAndEcho(CLuventoInstallation& installation, const CLuventoDataPoint& point,
                                       const Variant& echo, const std::string& answerer) {
  const GUID dataPoint = point.GetGid();
  const int type = point.GetLuventoType();
  const bool queued = installation.SendDataPoint(
      dataPoint,
      [this, dataPoint, type, echo](bool ok, const std::vector<CLuventoBoxSentValue>& sent) {
        if (!ok) return;
        const std::optional<double> carried = SentValueOf(sent, type);
        SendValue(dataPoint, 1, suite::kStatusValue, carried ? Variant(*carried) : echo);
      },
      answerer);
  NotifyDataPointChanged(installation.GetGid(), dataPoint);
  return queued;
}

bool CKelLuventoEditorDoc::WriteValue(const GUID& dataPoint, double value) {
  if (const CLuventoInstallationMgr::DataPointRef found = installations_.FindDataPoint(dataPoint); found.installation)
    PersonWrote(found.installation->GetGid());
  return WriteNumber(dataPoint, value, "live");
}

bool CKelLuventoEditorDoc::WriteScheduledValue(const GUID& dataPoint, double value) {
  return WriteNumber(dataPoint, value, "schedule");
}

bool CKelLuventoEditorDoc::WriteNumber(const GUID& dataPoint, double value, const std::string& answerer) {
  const CLuventoInstallationMgr::DataPointRef found = installations_.FindDataPoint(dataPoint);
  if (!found.dataPoint || !found.dataPoint->CanWrite() || found.dataPoint->GetKind() == DataPointKindString ||
      !std::isfinite(value))
    return false;
  found.dataPoint->SetValue(value);
  return SendAndEcho(*found.installation, *found.dataPoint, Variant(found.dataPoint->GetValue()), answerer);
}

bool CKelLuventoEditorDoc::FadeWrite(CLuventoInstallation& installation, const CLuventoDataPoint& point, double value,
                                     std::uint32_t fadeMs) {
  return fades_.FadeTo(installation, {{point.GetLuventoType(), value}}, std::chrono::milliseconds(fadeMs));
}

bool CKelLuventoEditorDoc::MayStoreText(const CLuventoDataPoint& point, std::string_view text) {
  // A sequence name is a file name: one longer than a file name can be is refused whole
  // rather than kept, saved and quoted back.
  if (point.GetLuventoType() != LuventoTypeSequenceName || text.size() <= kMaxSequenceNameBytes) return true;
  messages_->AddSystemMessage(StrPrintfV(LoadResourceString(IDS_SEQ_NAME_TOO_LONG).c_str(), point.GetName().c_str(),
                                         text.size(), kMaxSequenceNameBytes),
                              colours::kError);
  return false;
}

void CKelLuventoEditorDoc::SendValue(const GUID& dataPoint, std::int32_t code, std::int32_t status,
                                     const Variant& value) {
  if (!model_) return;
  try {
    FileTime now = clock_->Now();
    SendPacket(luvento_packets::MakeValuePacket({model_->GetGid(), now, dataPoint, code,
                                                 connected_ ? suite::kConnected : suite::kNotConnected, status, now,
                                                 value})
                   .Get());
  } catch (const ComError&) {
    // Sending never disturbs the caller.
  }
}

void CKelLuventoEditorDoc::SendPacket(IKelAPacket* packet) {
  if (model_ && model_->GetProjectObject()) luvento_packets::Send(model_->GetProjectObject().Get(), packet);
}

void CKelLuventoEditorDoc::NotifyDataPointChanged(const GUID& installation, const GUID& dataPoint) {
  MarkModified();
  auto* message = new CUpdateMessage(CUpdateMessage::kDataPointChanged, installation, dataPoint);
  UpdateAllObservers(nullptr, message);
  message->Release();
}

void CKelLuventoEditorDoc::AddToArchive(const std::string& text) {
  if (!archive_) return;
  archive_->ArchiveMessage(text);
  ReportArchive(*archive_);
}

void CKelLuventoEditorDoc::ArchiveFlagChanged() {
  if (!archive_) return;
  archive_->CloseArchiveFile();
  ReportArchive(*archive_);
}

void CKelLuventoEditorDoc::CloseArchive() {
  if (!archive_) return;
  // Out of the document first, so that its last reports are not archived into a text
  // file that no ZIP would take.
  std::unique_ptr<ILuventoDocArchive> archive = std::move(archive_);
  archive->CloseArchiveFile();
  ReportArchive(*archive);
}

void CKelLuventoEditorDoc::ReportArchive(ILuventoDocArchive& archive) {
  for (const std::string& report : archive.TakeReports()) messages_->AddSystemMessage(report, colours::kError);
}
