#pragma once
// The main document: the open project with its installations, the colour sequences
// playing on them, the project's message archive and the queue of the visualisation's
// requests. It answers those requests and drives the sequences on the main frame's
// 50 ms tick, and tells its views of changes with update messages.
//
// Only PacketArrived is called from other threads; everything else runs on the main
// thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/LuventoBoxWatch.h"
#include "app/LuventoCommandRouter.h"
#include "app/LuventoDocArchive.h"
#include "app/LuventoDocSettings.h"
#include "app/LuventoDocUserInterface.h"
#include "app/LuventoProjectSaveWorker.h"
#include "app/MvcModel.h"
#include "app/MvcObserver.h"
#include "fades/LuventoFadeEngine.h"
#include "model/LuventoEditPrjXMLDocument.h"
#include "model/LuventoEditProjectModel.h"
#include "model/LuventoInstallationMgr.h"
#include "platform/Clock.h"
#include "sequences/LuventoColorSequence.h"
#include "sequences/LuventoSequenceOwner.h"
#include "sequences/LuventoSequenceSchedule.h"
#include "station/LuventoCmdListener.h"
#include "station/LuventoPacketQueue.h"

class CLuventoEditAppModel;

class CKelLuventoEditorDoc : public CMvcModel,
                             public CMvcObserver,
                             public ILuventoSequenceOwner,
                             public ILuventoEditPrjXMLDocument,
                             public ILuventoPacketSink,
                             public ILuventoCommandTarget {
 public:
  static constexpr const char* kReportFileName = "LuventoReport.xml";
  // The framework's title of a document without a project.
  static constexpr const char* kDefaultTitle = "Untitled";
  // The longest sequence name a write may carry: the longest file name.
  static constexpr std::size_t kMaxSequenceNameBytes = 255;

  // host: what the installations report to and start sequences through;
  // messages: the application's message lists.
  CKelLuventoEditorDoc(ILuventoBoxHost& host, ILuventoMessageOutput& messages,
                       const IClock& clock = SystemClock::Instance());
  ~CKelLuventoEditorDoc() override;

  // The application model (may edit, project lock, project root), the settings, the
  // windows and the archive maker; each may be left unset in tests that do not need it.
  void SetApplication(CLuventoEditAppModel* app) { app_ = app; }
  void SetSettings(ILuventoDocSettings* settings) {
    settings_ = settings ? settings : &defaultSettings_;
    fades_.SetRate(settings_->GetFadeRate());
  }
  void SetUserInterface(ILuventoDocUserInterface* ui) { ui_ = ui; }
  void SetArchiveFactory(LuventoDocArchiveFactory factory) { archiveFactory_ = std::move(factory); }

  // The scheme's query, counting and observer facets, shared by the subject and the
  // observer side of the document.
  void* QueryGuid(const GUID& guid) override;
  std::uint32_t AddRef() override { return CMvcModel::AddRef(); }
  std::uint32_t Release() override { return CMvcModel::Release(); }
  void OnUpdate(ISubject*, IMessage*) override {}
  IObserver* AsObserver() { return static_cast<CMvcObserver*>(this); }

  // --- Project lifecycle -------------------------------------------------------------
  // Start: opens, locks and attaches the project (a null identifier opens nothing).
  // The component's error, or the lock's after "Current project is locked!".
  HRESULT OpenProjectAtStart(const GUID& project);
  // From the organizer: closes the open project and opens another. When the new one is
  // locked the program ends.
  HRESULT OpenAnotherProject(const GUID& project);
  // Empties the installations, starts fresh status identities, updates 1 and 3.
  void OnNewDocument();
  // Reads the project file; when it does not load and unreadable files are refused, the
  // project is let go again unsaved (no project afterwards).
  void AttachProject(std::unique_ptr<CLuventoEditProjectModel> model);
  // For the service: a project file that does not load is left where it is and the project
  // is not opened, instead of running an empty project that the first save would put in
  // its place.
  void SetRefuseUnreadableProject(bool refuse) { refuseUnreadableProject_ = refuse; }
  // Why the last project file did not load (the red line's text); empty when it did.
  const std::string& GetLastLoadError() const { return lastLoadError_; }
  // The result of the save that closing makes (S_OK without a project).
  HRESULT CloseProject();
  // The window's close: queued packets are dropped, then the project is closed.
  HRESULT CloseDocument();
  // S_OK; S_FALSE when there is nothing to save; else the failure, already reported as a
  // red System line (GetLastSaveError holds its text).
  HRESULT Save();
  const std::string& GetLastSaveError() const { return lastSaveError_; }
  // Something the project file keeps has changed: the project is saved in the background
  // at most "SaveDelay" after the first change that is not yet on the disk; the changes
  // until then go into the same save.
  void MarkModified();
  // An installation or data point was renamed or its settings or rights changed by hand:
  // the page and Home Assistant follow (a count that grows with every such change).
  void NoteInstallationsEdited() { ++installationsEdited_; }
  std::uint64_t InstallationsEdited() const { return installationsEdited_; }
  // Waits until the background saves handed over are on the disk (or have failed), and
  // reports their failures.
  void FinishBackgroundSaves();
  // Connects every installation; the sequences that were running when the project was
  // saved start again, a line each.
  void Connect();
  void Disconnect();
  // A value set in the window (the live controls): stored within its range and sent as a
  // station write is, newest of a kind winning while the box is busy, echoed to the
  // station once the box took it. False when the data point may not be written or no
  // request was queued.
  bool WriteValue(const GUID& dataPoint, double value);
  // The same road for a write a schedule makes: not a person's, so it holds nothing back.
  bool WriteScheduledValue(const GUID& dataPoint, double value);
  // A person wrote to the installation (the grid, the live controls, the station's road
  // that the page, Home Assistant and the companion take): the schedules hold back.
  void SetPersonWriteWatch(std::function<void(const GUID& installation)> watch) { personWrites_ = std::move(watch); }
  void PersonWrote(const GUID& installation) {
    if (personWrites_) personWrites_(installation);
  }
  // A write on the station's road taken on this thread (groups and scenes): the write
  // right, clamping, the text limits, the echo once the box took it. False when nothing
  // was queued.
  bool WriteAsStation(const GUID& dataPoint, const Variant& value);
  // Changes not yet on the disk (the title marks them): also while a failed save waits to
  // be tried again.
  bool HasUnsavedChanges() const { return saveDueAt_ != 0; }
  static constexpr std::uint64_t kFirstSaveRetryMs = 1000;
  static constexpr std::uint64_t kLastSaveRetryMs = 30000;
  // A background save writes the report's copy at most this often; the Save command, the
  // close and the Report command always write it.
  static constexpr std::uint64_t kReportCopyIntervalMs = 60000;

  bool HasProject() const { return model_ != nullptr; }
  const CLuventoEditProjectModel* GetProjectModel() const { return model_.get(); }
  GUID GetProjectId() const { return model_ ? model_->GetGid() : GUID_NULL; }
  bool IsConnected() const { return connected_; }
  const std::string& GetTitle() const { return title_; }
  CLuventoInstallationMgr& GetInstallations() { return installations_; }
  bool IsPacketSinkRegistered() const { return cookie_ != 0; }

  // --- Running sequences -------------------------------------------------------------
  // Takes the sequence over, stops the one already playing on its installation and
  // starts it; false for no sequence.
  bool AddRunningSequence(std::unique_ptr<CLuventoColorSequence> sequence);
  void StopRunningSequence(const GUID& installation);
  void StopAllSequences();
  void StepAllSequences();
  // ILuventoSequenceOwner: a step's values glide through the document's fades.
  bool FadeTo(CLuventoInstallation& installation, const std::vector<std::pair<int, std::int32_t>>& values,
              std::chrono::milliseconds duration) override;
  void EndFade(const GUID& installation) override { fades_.End(installation); }
  int GetRunningSequenceCount() const { return static_cast<int>(running_.size()); }
  const CLuventoColorSequence* GetRunningSequenceAt(int index) const;
  // Where the sequence playing on an installation is: the step last sent (0 before the
  // first), of how many, and the seconds until the next one (none while the boxes are not
  // all connected or the step waits for ever).
  struct SequenceProgress {
    std::string file;
    int step = 0;
    int count = 0;
    std::optional<std::int64_t> secondsToNext;
    bool paused = false;  // not every box is connected
  };
  std::optional<SequenceProgress> GetSequenceProgress(const GUID& installation) const;

  // --- Periodic processing and packets -------------------------------------------------
  // The main frame's timer: at most "PvCmdPollCycleMax" + 1 queued packets, the fades,
  // then the sequences when every installation is connected, the check of idle boxes,
  // then the saves and the archive's check.
  void Tick();
  // The fades' requests that are due; the loop also runs this when FadeDueIn says, so
  // that a fade keeps its pace between ticks.
  void RunFades() { fades_.Run(); }
  // How long until the fades have a request due (0: now); none while no fade runs.
  std::optional<std::chrono::milliseconds> FadeDueIn() const;
  CLuventoFadeEngine& Fades() { return fades_; }
  // One pass over the queued packets, at most "PvCmdPollCycleMax" + 1 of them: on the
  // tick and whenever packets arrive.
  void ProcessPackets();
  // Raised on every packet appended (any thread); the main thread's loop watches it.
  void SetPacketArrivalSignal(CEventSignal* signal) { queue_.SetArrivalSignal(signal); }
  // Any thread: appends the carrier's packets to the queue.
  HRESULT PacketArrived(IKelAPacketCarrier* carrier) override;
  void EmptyPacketQueue() { queue_.Clear(); }
  // Every queued packet processed, without the bound of a pass: a stop carries out the
  // requests that were taken before it.
  void CarryOutQueuedPackets();

  // ILuventoSequenceOwner: a value packet to the visualisation while a project is open.
  void SendValue(const GUID& dataPoint, std::int32_t code, std::int32_t status, const Variant& value) override;
  void NotifyDataPointChanged(const GUID& installation, const GUID& dataPoint) override;
  // Whether text may be stored into the data point, for every road a value takes (the
  // station, the grid): a sequence name longer than a file name can be is refused with a
  // red line that does not repeat it.
  bool MayStoreText(const CLuventoDataPoint& point, std::string_view text);

  void AddToArchive(const std::string& text);
  // The open project's archive; null without a project or without a maker.
  ILuventoDocArchive* GetArchive() const { return archive_.get(); }
  void ArchiveFlagChanged();

  // --- Commands ----------------------------------------------------------------------
  bool IsCommandEnabled(unsigned id) const override;
  // S_FALSE when the command is unknown or not enabled now; the failure of a command
  // that fails; S_OK otherwise.
  HRESULT OnCommand(unsigned id) override;

  // --- ILuventoEditPrjXMLDocument ------------------------------------------------------
  CLuventoInstallationMgr& GetInstallationMgr() override { return installations_; }
  bool GetConnectAtStart() const override { return connectAtStart_; }
  void SetConnectAtStart(bool connectAtStart) override { connectAtStart_ = connectAtStart; }
  GUID GetStatusFolderGid() const override { return statusFolderGid_; }
  void SetStatusFolderGid(const GUID& gid) override { statusFolderGid_ = gid; }
  GUID GetConnectionStateGid() const override { return connectionStateGid_; }
  void SetConnectionStateGid(const GUID& gid) override { connectionStateGid_ = gid; }

 private:
  void Update(std::int32_t type, IObserver* sender = nullptr);
  HRESULT OpenAndLock(const GUID& project, std::unique_ptr<CLuventoEditProjectModel>& model, bool& lockRefused);
  void ReadProjectFile();
  void DropProjectUnsaved();
  void RegisterPacketSink();
  void UnregisterPacketSink();
  void SetConnectionState(bool on);
  void SendPacket(IKelAPacket* packet);
  bool KeepDamagedFile(const std::string& file);
  HRESULT SaveFailed(const std::string& text);
  // The project as it is now, made into its file's text on this thread and written on the
  // save worker's.
  void SaveInBackground();
  void ReportBackgroundSaveFailures();
  // A background save that failed (the worker's write, the snapshot, moving a damaged
  // file aside) is due again after the back-off, until one succeeds.
  void PlanSaveRetry();
  void TellBackgroundFailure(std::string text);
  void ReportStopped(const CLuventoColorSequence& sequence);
  // The archive's last text file into its ZIP, then the archive dropped.
  void CloseArchive();
  // The archive's reports as red System lines.
  void ReportArchive(ILuventoDocArchive& archive);
  bool MayEdit() const;

  void ProcessPacket(IKelAPacket* packet);
  // The queued packets in order, at most maxPasses + 1 of them (none: all).
  void ProcessQueued(std::optional<std::uint32_t> maxPasses);
  void AnswerRead(const GUID& dataPoint);
  void ApplyWrite(const GUID& dataPoint, const Variant& carried);
  bool StoreAndSend(const GUID& dataPoint, const Variant& value, std::uint32_t fadeMs);
  // A write that asks for a fade glides there; false when it cannot (then it jumps).
  bool FadeWrite(CLuventoInstallation& installation, const CLuventoDataPoint& point, double value,
                 std::uint32_t fadeMs);

  HRESULT NewInstallation();
  HRESULT DeleteInstallation();
  HRESULT EditInstallation();
  HRESULT EditLuventoSettings();
  HRESULT CopyReport();
  HRESULT EditProjectProperties();
  HRESULT EditArchiveSettings();

  bool WriteNumber(const GUID& dataPoint, double value, const std::string& answerer);

  CLuventoInstallationMgr installations_;
  std::function<void(const GUID&)> personWrites_;
  ILuventoMessageOutput* messages_;
  const IClock* clock_;
  CLuventoEditAppModel* app_ = nullptr;
  CLuventoDocSettingsValues defaultSettings_;
  ILuventoDocSettings* settings_ = &defaultSettings_;
  ILuventoDocUserInterface* ui_ = nullptr;
  LuventoDocArchiveFactory archiveFactory_;

  std::unique_ptr<CLuventoEditProjectModel> model_;
  ComPtr<CLuventoCmdListener> listener_;
  std::uint32_t cookie_ = 0;
  CLuventoPacketQueue queue_;
  bool connected_ = false;
  bool connectAtStart_ = false;
  bool closing_ = false;
  // The project file did not load: it is moved aside before the first save.
  bool keepFileBeforeSave_ = false;
  bool refuseUnreadableProject_ = false;
  std::string lastLoadError_;
  std::uint64_t installationsEdited_ = 0;
  std::string lastSaveError_;
  // When the changes not yet on the disk are to be saved (steady clock); 0 when there
  // are none.
  SteadyTime saveDueAt_ = 0;
  // A background save that failed is tried again after this wait, which doubles with
  // each failure in a row (kFirstSaveRetryMs up to kLastSaveRetryMs); 0 after a success.
  std::uint64_t saveRetryMs_ = 0;
  // Whether a failure has been told and its end is still to be told.
  bool saveFailureTold_ = false;
  // When the report's copy in the project folder was last written by a background save.
  SteadyTime reportCopiedAt_ = 0;
  bool SendAndEcho(CLuventoInstallation& installation, const CLuventoDataPoint& point, const Variant& echo,
                   const std::string& answerer);
  // Installations whose "Start sequence" was set in the file: shown stopped until the
  // project connects, then started again.
  std::vector<GUID> toResume_;
  void TakeSequencesToResume();
  void ResumeSequences();
  CLuventoProjectSaveWorker saveWorker_;
  // The last background failure reported, so that a disk that stays full is told once
  // rather than at every change.
  std::string lastBackgroundFailure_;
  std::uint64_t writtenAtLastFailure_ = 0;
  std::unique_ptr<ILuventoDocArchive> archive_;
  GUID statusFolderGid_ = CoCreateGuid();
  GUID connectionStateGid_ = CoCreateGuid();
  std::string title_;
  // In the order the sequences were started; at most one per installation.
  std::vector<std::unique_ptr<CLuventoColorSequence>> running_;
  // The playing ones by installation, with the number of their start.
  struct Playing {
    CLuventoColorSequence* sequence;
    std::uint64_t start;
  };
  std::unordered_map<GUID, Playing> playing_;
  CLuventoFadeEngine fades_{installations_, *messages_, *this, *clock_};
  CLuventoBoxWatch boxWatch_{installations_, *clock_};
  CLuventoSequenceSchedule schedule_;
  std::uint64_t starts_ = 0;
  void PlanNextStep(const GUID& installation, const Playing& playing);
};
