/*
 * Builds the editor's runtime in a fixed order, tears it down again and routes the program loop's
 * events to it. Start reads the settings, opens the trace, makes the message output and sequence
 * service, registers the suite, starts the station coupling and only then creates the document and
 * the services built on it; Exit undoes these steps from the document onward. Settings problems
 * reported before CheckDirectories are held under a mutex and shown then. The loop works through
 * the two descriptors, DispatchBoxCompletions, ProcessArrivedPackets and Tick, and the box host
 * calls forward to the message output and sequence service.
 */
#include "app/LuventoEditorApplication.h"

#include "app/LuventoDocMessageArchive.h"
#include "app/TemporaryDirectoryCheck.h"
#include "platform/OpenFileLimit.h"
#include "platform/RegistryHive.h"
#include "resources/StringTable.h"
#include "suite/KelLuventoProjectChannel.h"
#include "suite/KelSuite.h"
#include "support/TraceSink.h"

namespace {
constexpr const char* kCompany = "Morvanti";
constexpr const char* kProduct = "KelC";
constexpr const char* kApplication = "KelLuventoEditor";
}  // namespace

CLuventoEditorApplication::CLuventoEditorApplication(RegistryHive& userHive, RegistryHive& machineHive,
                                                     const IClock& clock)
    : userHive_(&userHive), machineHive_(&machineHive), clock_(&clock) {}

CLuventoEditorApplication::~CLuventoEditorApplication() { Exit(); }

HRESULT CLuventoEditorApplication::Start(std::string& error) {
  // The hives report problems from here on, before any setting is read; Exit clears the reporter
  // again because it captures this.
  RegistryHive::SetProblemReporter([this](const std::string& text) { ReportSettingsProblem(text); });
  CLuventoEditorSettings::CheckSettingsVersion(*userHive_);

  machine_.SetRoot(*machineHive_);
  machine_.SetPath(kCompany, kProduct, std::string(kApplication));
  user_.SetRoot(*userHive_);
  user_.SetPath(kCompany, kProduct, std::string(kApplication));
  paths_.SetRoot(*machineHive_);
  paths_.SetPath(kCompany, kProduct);
  // machine_ and paths_ read the machine hive and user_ the user hive; paths_ stops one level
  // higher, without the application name.
  settings_ = std::make_unique<CLuventoEditorSettings>(machine_, user_, paths_);
  settings_->ReadAll();

  trace_ = std::make_unique<CKelDbgApp>(*machineHive_, *clock_);
  if (FAILED(trace_->Open())) {
    error = "The trace folder of the suite cannot be prepared: " + trace_->OpenFailure() + ".";
    return E_FAIL;
  }

  // The archive is looked up on each use, so the output follows the current document's archive and
  // gets null without a document, without an archive or with one of another type.
  messages_ = std::make_unique<CLuventoMessageOutput>(settings_->GetArchiveSettings(), [this]() -> CMessageArchive* {
    auto* archive = document_ ? dynamic_cast<CLuventoDocMessageArchive*>(document_->GetArchive()) : nullptr;
    return archive ? &archive->GetMessageArchive() : nullptr;
  });
  sequences_ = std::make_unique<CLuventoSequenceService>(settings_->GetSequenceDirectory(), *messages_, *clock_);

  RaiseOpenFileLimit();
  transport_ = std::make_unique<CLuventoBoxTransport>(settings_->GetBoxSettings().maxBoxConnections);

  auto dataFolder = CKelDbgApp::FindDataFolder(*machineHive_);
  if (!dataFolder) return E_FAIL;  // the trace log above already needed it
  RegisterSuiteClasses(*dataFolder, *clock_);
  suiteRegistered_ = true;
  // The queue and its arrival signal are set up before the coupling connects; if the coupling
  // fails the queue is released again.
  appModel_.CreatePacketQueue();
  appModel_.SetPacketArrivalSignal(&packetArrival_);
  if (FAILED(appModel_.StartStationCoupling())) {
    appModel_.ReleasePacketQueue();
    error = LoadResourceString(IDS_STATION_UNAVAILABLE);
    return E_FAIL;
  }
  stationStarted_ = true;

  // The document is wired to the app model, the settings, the archive factory and the arrival
  // signal before the services that hold it are made.
  document_ = std::make_unique<CKelLuventoEditorDoc>(*this, *messages_, *clock_);
  document_->SetApplication(&appModel_);
  document_->SetSettings(settings_.get());
  document_->SetArchiveFactory(CLuventoDocMessageArchive::Factory(*clock_));
  document_->SetPacketArrivalSignal(&packetArrival_);
  sequences_->SetDocument(document_.get());
  schedules_ = std::make_unique<CLuventoScheduleService>(*document_, *messages_, *clock_, settings_->GetSaveDelayMs());
  groups_ = std::make_unique<CLuventoGroupService>(*document_, *messages_, *clock_);
  return S_OK;
}

void CLuventoEditorApplication::ReportSettingsProblem(const std::string& text) {
  {
    std::lock_guard lock(problemsMutex_);
    // Until CheckDirectories has run, a text is only stored; the flag is read under the mutex
    // because reports may come from several threads.
    if (!problemsShown_) {
      pendingProblems_.push_back(text);
      return;
    }
  }
  // A settings problem belongs in the suite's trace, once: the service's console puts
  // every System line there; the message bar does not.
  if (!messages_->TracesSystemLines()) KelUtil::WriteTrace(text);
  messages_->AddSystemMessage(text, colours::kError);
}

void CLuventoEditorApplication::CheckDirectories() {
  std::vector<std::string> pending;
  {
    std::lock_guard lock(problemsMutex_);
    // The flag is set before the replay, so each stored text goes straight through
    // ReportSettingsProblem and is shown, and later reports are never stored.
    problemsShown_ = true;
    pending.swap(pendingProblems_);
  }
  for (const std::string& text : pending) ReportSettingsProblem(text);
  // A temporary directory problem is shown as an error, a sequence directory warning in the normal
  // colour.
  if (auto problem = CheckTemporaryDirectory(settings_->GetTemporaryDirectory()))
    messages_->AddSystemMessage(*problem, colours::kError);
  std::string warning;
  if (!sequences_->CheckSequenceDirectory(warning)) messages_->AddSystemMessage(warning, colours::kNormal);
}

HRESULT CLuventoEditorApplication::OpenDocument(const CLuventoEditorCommandLineInfo& commandLine) {
  if (!document_) return E_UNEXPECTED;
  return document_->OpenProjectAtStart(commandLine.projectId);
}

void CLuventoEditorApplication::ConnectForMode(const CLuventoEditorCommandLineInfo& commandLine) {
  if (!document_) return;
  // UserEdit never connects and UserPlay always does; otherwise the project's setting decides, and
  // only when a project was named.
  if (commandLine.userEdit) return;
  if (commandLine.userPlay) {
    document_->Connect();
    return;
  }
  if (document_->GetConnectAtStart() && !commandLine.projectId.IsNull()) document_->Connect();
}

void CLuventoEditorApplication::FinishTakenWrites() {
  if (!document_ || !document_->HasProject()) return;
  // Blocks until every packet sent to the program's side of the project channel is delivered; only
  // then are the document's queue and the station's packets processed.
  CKelLuventoProjectChannel::For(document_->GetProjectId())->ToProgram().WaitDelivered();
  document_->CarryOutQueuedPackets();
  appModel_.DeliverStationPackets();
}

HRESULT CLuventoEditorApplication::Exit() {
  // The save result of the document's close is what Exit returns; the later steps give no result.
  HRESULT closed = S_OK;
  // Schedules and groups are stopped before the document because both were made holding a
  // reference to it.
  if (schedules_) {
    schedules_->Stop();
    schedules_.reset();
  }
  if (groups_) {
    groups_->Close();
    groups_.reset();
  }
  if (document_) {
    closed = document_->CloseDocument();
    // The sequence service and the app model keep raw pointers to the document, so both are
    // cleared before it is destroyed.
    sequences_->SetDocument(nullptr);
    appModel_.SetDocument(nullptr);
    document_.reset();
  }
  // After the document: its installations cancelled their requests when it closed.
  transport_.reset();
  // The flags make a second Exit, as from the destructor, or one after a partial Start skip steps
  // that never happened or were already undone.
  if (stationStarted_) {
    appModel_.CloseStationUser();
    stationStarted_ = false;
  }
  appModel_.ReleasePacketQueue();
  if (suiteRegistered_) {
    UnregisterSuiteClasses();
    suiteRegistered_ = false;
  }
  RegistryHive::SetProblemReporter(nullptr);
  return closed;
}

// -1 while there is no transport, before Start made it or after Exit.
int CLuventoEditorApplication::BoxCompletionFd() const { return transport_ ? transport_->CompletionFd() : -1; }

void CLuventoEditorApplication::DispatchBoxCompletions() {
  if (transport_) transport_->DispatchCompletions();
}

void CLuventoEditorApplication::ProcessArrivedPackets() {
  // The signal is cleared before processing, so a packet appended meanwhile raises it again
  // instead of going unnoticed.
  packetArrival_.Clear();
  if (document_) document_->ProcessPackets();
  appModel_.DeliverStationPackets();
}

void CLuventoEditorApplication::Tick() {
  // Each part is guarded because Tick may run before Start finished or after Exit; the station's
  // packets are delivered last.
  if (document_) document_->Tick();
  if (schedules_) schedules_->Tick();
  if (groups_) groups_->Follow();
  appModel_.DeliverStationPackets();
}

void CLuventoEditorApplication::AddLuventoMessage(const std::string& text, COLORREF colour) {
  messages_->AddLuventoMessage(text, colour);
}

void CLuventoEditorApplication::AddSystemMessage(const std::string& text, COLORREF colour) {
  messages_->AddSystemMessage(text, colour);
}

bool CLuventoEditorApplication::StartSequence(const std::string& name, const GUID& installation) {
  return sequences_->StartSequence(name, installation);
}

bool CLuventoEditorApplication::StopSequence(const GUID& installation) {
  return sequences_->StopSequence(installation);
}
