#pragma once
// Everything the editor runs on, without its windows: the settings stores and the
// settings read at start, the trace log, the embedded suite with the station coupling,
// the message output, the sequence service and the main document. The Qt application
// object and the headless service both drive it.
#include <memory>
#include <mutex>
#include <vector>
#include <string>

#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoEditAppModel.h"
#include "app/LuventoEditorCommandLineInfo.h"
#include "app/LuventoEditorSettings.h"
#include "app/LuventoScheduleService.h"
#include "app/LuventoGroupService.h"
#include "app/LuventoSequenceService.h"
#include "messages/LuventoMessageOutput.h"
#include "support/KelDbgApp.h"
#include "support/RegistryAccess.h"

class CLuventoEditorApplication final : public ILuventoBoxHost {
 public:
  CLuventoEditorApplication(RegistryHive& userHive, RegistryHive& machineHive,
                            const IClock& clock = SystemClock::Instance());
  ~CLuventoEditorApplication() override;

  // Settings version, the stores, every setting, the trace log, the HTTP library, the
  // suite's classes, the station coupling and the (empty) main document. On failure the
  // start ends; error tells why (empty when nobody is to be told).
  HRESULT Start(std::string& error);
  // The temporary and sequence directory checks; their texts go to the System list, after
  // the settings files' problems met so far (a damaged hive, a failed write).
  void CheckDirectories();
  // Opens the project the command line names (none: an empty document).
  HRESULT OpenDocument(const CLuventoEditorCommandLineInfo& commandLine);
  // What the mode asks after the document is open: "UserPlay" connects, "LuventoEdit" and
  // no mode connect when the project says so.
  void ConnectForMode(const CLuventoEditorCommandLineInfo& commandLine);
  // The requests taken before a stop, carried out: every packet posted to the project is
  // delivered and processed, with the station's. Called once nothing takes requests any
  // more, before the document closes.
  void FinishTakenWrites();
  // The exit in its order: document, box transport, station user, packet queue, suite.
  // The result of the save the document's close made (S_OK when nothing was open).
  HRESULT Exit();

  // --- What the program's loop watches and runs (the main frame or the service) ------
  // Readable while finished box requests wait for DispatchBoxCompletions.
  int BoxCompletionFd() const;
  // Readable while packets wait for ProcessArrivedPackets.
  int PacketArrivalFd() const { return packetArrival_.Fd(); }
  // The completions of finished box requests, on this (the user-interface) thread.
  void DispatchBoxCompletions();
  // Packets processed as they arrive, without waiting for the tick: the document's
  // (bounded by "PvCmdPollCycleMax") and the station's.
  void ProcessArrivedPackets();
  // The 50 ms tick in its order: packets, sequences, archive, station packets.
  void Tick();

  CLuventoEditorSettings& Settings() { return *settings_; }
  CRegistryAccess& UserStore() { return user_; }
  CLuventoEditAppModel& AppModel() { return appModel_; }
  // Exists from a successful Start until Exit.
  bool HasDocument() const { return document_ != nullptr; }
  CKelLuventoEditorDoc& Document() { return *document_; }
  // The open project's groups and scenes; exists while the document does.
  CLuventoGroupService& Groups() { return *groups_; }
  CLuventoMessageOutput& Messages() { return *messages_; }
  CLuventoSequenceService& Sequences() { return *sequences_; }
  // Exists while the document does.
  CLuventoScheduleService& Schedules() { return *schedules_; }
  const IClock& Clock() const { return *clock_; }

  // ILuventoBoxHost
  void AddLuventoMessage(const std::string& text, COLORREF colour) override;
  void AddSystemMessage(const std::string& text, COLORREF colour) override;
  bool StartSequence(const std::string& name, const GUID& installation) override;
  bool StopSequence(const GUID& installation) override;
  const CLuventoBoxSettings& GetBoxSettings() const override { return settings_->GetBoxSettings(); }
  CLuventoBoxTransport& GetBoxTransport() override { return *transport_; }

 private:
  RegistryHive* userHive_;
  RegistryHive* machineHive_;
  const IClock* clock_;
  CRegistryAccess machine_{true};
  CRegistryAccess user_{false};
  CRegistryAccess paths_{true};
  std::unique_ptr<CLuventoEditorSettings> settings_;
  std::unique_ptr<CKelDbgApp> trace_;
  std::unique_ptr<CLuventoMessageOutput> messages_;
  std::unique_ptr<CLuventoSequenceService> sequences_;
  CEventSignal packetArrival_;
  CLuventoEditAppModel appModel_;
  std::unique_ptr<CLuventoBoxTransport> transport_;
  std::unique_ptr<CKelLuventoEditorDoc> document_;
  std::unique_ptr<CLuventoScheduleService> schedules_;
  std::unique_ptr<CLuventoGroupService> groups_;
  bool suiteRegistered_ = false;
  bool stationStarted_ = false;
  // Settings problems wait for the message lists, which exist only once the start is
  // past the directory checks; from then on they are shown at once.
  void ReportSettingsProblem(const std::string& text);
  std::mutex problemsMutex_;
  std::vector<std::string> pendingProblems_;
  bool problemsShown_ = false;
};
