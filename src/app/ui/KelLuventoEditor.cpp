/*
 * Runs the editor's start and exit in a fixed order. InitInstance builds the core, hooks its two
 * descriptors into the Qt loop, builds the main frame with its panes, the report template, the
 * organizer and the document windows, opens the command line's project, then creates the servers
 * and starts them once the boxes are connected. Both the frame's close and ExitInstance go through
 * CloseDocumentLosingNothing. ExitInstance then tears down users before what they use, ending with
 * the core.
 */
#include "app/ui/KelLuventoEditor.h"

#include <QDockWidget>
#include <QMessageBox>
#include <QSessionManager>

#include "app/ui/LuventoDocWindows.h"
#include "app/ui/LuventoStopSignals.h"
#include "platform/StrPrintf.h"
#include "resources/StringTable.h"
#include "ui/common/KelMessageBox.h"
#include "ui/common/LuventoEditVisualManager.h"
#include "ui/editor/KelLuventoEditorView.h"
#include "ui/editor/LuventoLiveControlPanel.h"
#include "ui/organizer/LuventoEditPrjMgrFrameWnd.h"
#include "ui/organizer/LuventoEditPrjMgrLauncher.h"
#include "ui/report/LuventoEditReportTemplate.h"
#include "ui/shell/GroupTreeView.h"
#include "ui/shell/LuventoEditArtwork.h"
#include "ui/shell/MainFrame.h"

CKelLuventoEditor::CKelLuventoEditor(int& argc, char** argv) : QApplication(argc, argv) {
  setOrganizationName("Morvanti");
  setApplicationName(QString::fromStdString(LoadResourceString(IDS_APP_TITLE)));
  setApplicationVersion(kVersion);
  // Every window takes this icon; the desktop entry names the installed one.
  setWindowIcon(CLuventoEditArtwork::ApplicationIcon());
  setDesktopFileName(QStringLiteral("KelLuventoEditor"));
  // argv[0], the program itself, is skipped; the parse is done here, so InitInstance finds
  // commandLine_ filled.
  std::vector<std::string> args(argv + 1, argv + argc);
  commandLine_.Parse(args);
}

CKelLuventoEditor::~CKelLuventoEditor() { ExitInstance(); }

bool CKelLuventoEditor::InitInstance(RegistryHive& userHive, RegistryHive& machineHive) {
  CLuventoEditVisualManager::Install(*this);
  core_ = std::make_unique<CLuventoEditorApplication>(userHive, machineHive);
  std::string error;
  // A failed start shows a box only when the core gave an error text, then reports false.
  if (FAILED(core_->Start(error))) {
    if (!error.empty()) CKelMessageBox::Critical(nullptr, applicationName(), QString::fromStdString(error));
    return false;
  }

  // Each notifier calls into the core as soon as its descriptor is readable, on the loop thread,
  // rather than waiting for the frame's timer.
  boxCompletions_ = std::make_unique<QSocketNotifier>(core_->BoxCompletionFd(), QSocketNotifier::Read);
  connect(boxCompletions_.get(), &QSocketNotifier::activated, this, [this] { core_->DispatchBoxCompletions(); });
  packetArrivals_ = std::make_unique<QSocketNotifier>(core_->PacketArrivalFd(), QSocketNotifier::Read);
  connect(packetArrivals_.get(), &QSocketNotifier::activated, this, [this] { core_->ProcessArrivedPackets(); });

  CLuventoEditAppModel& app = core_->AppModel();
  // Without a station user the frame gets no login port (null).
  CKelUtilAuthPort* login = app.GetStationUser() ? &app.GetStationUser()->GetLoginPort() : nullptr;
  frame_ = std::make_unique<CMainFrame>(core_->Document(), app, core_->UserStore(), login, &core_->Messages());
  frame_->GroupTree().SetGroups(&core_->Groups());
  if (core_->Document().HasProject()) frame_->GroupTree().Rebuild();
  frame_->SetAskForQuit(core_->Settings().GetAskForQuit());
  frame_->SetShowAbout([this] { ShowAbout(); });
  frame_->SetHelpDocument(core_->Settings().GetHelpDocument());
  // Each installation shown in the right pane gets a new grid view, given the sequence folder as
  // it is at that moment.
  frame_->SetRightPaneFactory([this](QWidget* parent, CKelLuventoEditorDoc& doc, const GUID& installation) {
    auto* grid = new CKelLuventoEditorView(parent, doc, installation, &core_->AppModel(), &core_->UserStore());
    grid->SetSequenceDirectory(core_->Sequences().GetSequenceDirectory());
    return grid;
  });

  // Live control beside the grid: the selected installation's sliders and "All off".
  auto* live = new QDockWidget(QStringLiteral("Live control"), frame_.get());
  live->setObjectName(QStringLiteral("LiveControlBar"));
  live->setWidget(new CLuventoLiveControlPanel(core_->Document(), live));
  frame_->addDockWidget(Qt::RightDockWidgetArea, live);

  const CLuventoEditorSettings& s = core_->Settings();
  report_ = std::make_unique<CLuventoEditReportTemplate>(
      CLuventoEditReportSettings{s.GetReportHtmlPath(), s.GetReportHtml(), s.GetReportPrintTemplatePath(),
                                 s.GetReportPrintTemplate()},
      &core_->UserStore());
  report_->SetTitleSource([this] { return core_->Document().GetTitle(); });
  report_->SetCommandHandler(ID_HELP_INDEX, [this] { frame_->ExecuteCommand(ID_HELP_INDEX); });
  report_->SetCommandHandler(ID_APP_ABOUT, [this] { ShowAbout(); });

  CLuventoEditPrjMgrSurroundings surroundings;
  surroundings.app = &core_->AppModel();
  surroundings.userSettings = &core_->UserStore();
  surroundings.mainWindow = frame_.get();
  surroundings.showHelp = [this] { frame_->ExecuteCommand(ID_HELP_INDEX); };
  surroundings.showAbout = [this] { ShowAbout(); };
  organizer_ = std::make_unique<CLuventoEditPrjMgrLauncher>(surroundings);
  frame_->SetOpenOrganizer([this] { OpenOrganizer(); });

  // The windows need the frame, so they come after it; registering them with the document lets its
  // questions and boxes reach the screen.
  windows_ = std::make_unique<CLuventoDocWindows>(*frame_);
  windows_->SetReportOpener([this](const std::string& file) { report_->OpenReport(file); });
  windows_->SetBoxSettings(core_->GetBoxSettings());
  core_->Document().SetUserInterface(windows_.get());
  connect(frame_.get(), &CMainFrame::FrameClosed, this, [this] { OnFrameClosed(); });
  // A stop signal and the desktop session's end close as the user's quit does.
  stopSignals_ = std::make_unique<CLuventoStopSignals>();
  connect(stopSignals_.get(), &CLuventoStopSignals::StopRequested, this, [this] { frame_->CloseWithoutQuestions(); });
#ifndef QT_NO_SESSIONMANAGER
  // The session's end closes without questions, so no dialog holds it up.
  connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { frame_->CloseWithoutQuestions(); });
#endif

  core_->CheckDirectories();

  int show = commandLine_.StartMinimised() ? CMainFrame::kShowMinimized : CMainFrame::kShowNormal;
  // A project that cannot be opened ends the start before any server exists.
  if (FAILED(core_->OpenDocument(commandLine_))) return false;
  // The tick hook below dereferences servers_, so they are made first.
  servers_ = std::make_unique<CLuventoVisualisationServers>(*core_, machineHive);
  // Follows a project opened later from the organizer, and keeps the status pane current.
  frame_->SetTickHook([this] {
    servers_->Tick();
    frame_->SetServersStatus(QString::fromStdString(servers_->StatusText()));
  });
  frame_->ShowFrame(show);
  frame_->StartTimer(CMainFrame::kTimerInterval);
  if (commandLine_.StartMinimised()) frame_->lower();
  // With no project id on the command line the organizer opens for the user to pick one.
  if (commandLine_.projectId.IsNull()) OpenOrganizer();
  // The boxes first: a request the broker kept for us from before a stop reaches its box.
  core_->ConnectForMode(commandLine_);
  servers_->Start();
  return true;
}

// servers_ is null when the start ended before they were made; the taken writes are still finished
// and the document still closed.
HRESULT CKelLuventoEditor::CloseDocumentLosingNothing() {
  // As the service stops: no further write is taken, those taken are carried out, then the
  // document closes and saves.
  if (servers_) servers_->StopTakingWrites();
  core_->FinishTakenWrites();
  return core_->Document().CloseDocument();
}

void CKelLuventoEditor::OnFrameClosed() {
  closed_ = CloseDocumentLosingNothing();
  // The box is skipped when the close came from a stop signal or the session's end.
  if (FAILED(closed_) && !frame_->IsClosingWithoutQuestions())
    windows_->ShowMessageBox(core_->Document().GetLastSaveError(), ILuventoDocUserInterface::BoxKind::Stop);
  // Ends the loop with 1 on a failed close; closed_ keeps the result, so ExitInstance returns it
  // as well.
  exit(FAILED(closed_) ? 1 : 0);
}

HRESULT CKelLuventoEditor::ExitInstance() {
  // Nothing to tear down when the core never existed or a first ExitInstance already reset it; the
  // destructor's second call ends here.
  if (!core_) return closed_;
  if (frame_) frame_->StartTimer(0);
  // The signal pipe and the descriptor notifiers go first, so no stop request or packet calls into
  // a core that is closing.
  stopSignals_.reset();
  boxCompletions_.reset();
  packetArrivals_.reset();
  // The document closes while its views still observe it, so that they commit a pending
  // edit before the save; then the windows go, unregistering from the document.
  if (core_->HasDocument()) {
    HRESULT hr = CloseDocumentLosingNothing();
    if (FAILED(hr)) closed_ = hr;
  }
  // After the document: its last reports (connection off) still reach the broker.
  if (servers_) servers_->Stop();
  // The hook captures this and calls servers_, so it is cleared before servers_ is reset.
  if (frame_) frame_->SetTickHook({});
  servers_.reset();
  organizer_.reset();
  report_.reset();
  frame_.reset();
  // The document holds a pointer to windows_; it is cleared before windows_ is destroyed.
  if (core_->HasDocument()) core_->Document().SetUserInterface(nullptr);
  windows_.reset();
  // The core goes last, since every object above refers to it.
  core_->Exit();
  core_.reset();
  return closed_;
}

void CKelLuventoEditor::ShowAbout() {
  CKelMessageBox::About(frame_.get(), QStringLiteral("Info about Tavrin Luvento editor"),
                        QString::fromStdString(StrPrintfV(LoadResourceString(IDS_ABOUT_VERSION).c_str(), kVersion)) +
                            "\n\nSets up and drives Luvento LED boxes.\nBuilt for Linux with Qt " + qVersion() + ".");
}

void CKelLuventoEditor::OpenOrganizer() { organizer_->ShowProjectOrganizer(); }

// Null before InitInstance made the launcher and after ExitInstance reset it.
QWidget* CKelLuventoEditor::Organizer() const {
  return organizer_ ? organizer_->GetOrganizer() : nullptr;
}
