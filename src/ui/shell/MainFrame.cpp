#include "ui/shell/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <filesystem>

#include "app/AppStationMsg.h"
#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoCommandFailure.h"
#include "app/LuventoDocCommands.h"
#include "app/LuventoEditAppModel.h"
#include "messages/LuventoMessageOutput.h"
#include "platform/PathJoin.h"
#include "resources/StringTable.h"
#include "station/KelUtilAuthPort.h"
#include "suite/IKelAPacket.h"
#include "suite/SuiteIds.h"
#include "support/RegistryAccess.h"
#include "ui/common/KelMessageBox.h"
#include "ui/common/WindowPlacementWidget.h"
#include "ui/messages/KelLuventoEditorMsgCommands.h"
#include "ui/messages/KelLuventoEditorMsgListBar.h"
#include "ui/shell/GroupTreeView.h"
#include "ui/shell/KelLuventoEditorStartView.h"
#include "ui/shell/KelUtilAuthDlgLogin.h"
#include "ui/shell/LuventoEditArtwork.h"
#include "ui/shell/LuventoEditLogoMenu.h"
#include "ui/shell/LuventoEditUserPane.h"
#include "ui/shell/LuventoPaneCommands.h"

namespace {

constexpr const char* kPlacementSection = "WindowPlacement";
constexpr const char* kPlacementValue = "Position";
// The docking state of the bars, under the profile "Settings" and the bar's name.
constexpr const char* kBarStateSection = "Settings\\MsgBar";
constexpr const char* kBarStateValue = "State";
constexpr const char* kUiSettingsSection = "UI Settings";
constexpr const char* kAskForQuitValue = "AskForQuit";
constexpr const char* kHelpFile = "KelLuventoEditor.pdf";


QString Text(unsigned id) { return QString::fromStdString(LoadResourceString(id)); }

}  // namespace

CMainFrame::CMainFrame(CKelLuventoEditorDoc& doc, CLuventoEditAppModel& app, CRegistryAccess& userStore,
                       CKelUtilAuthPort* loginPort, CLuventoMessageOutput* messages, QWidget* parent)
    : QMainWindow(parent), doc_(doc), app_(app), userStore_(userStore), loginPort_(loginPort), messages_(messages) {
  setObjectName(QStringLiteral("MainFrame"));
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  resize(900, 640);

  // The message bar first: its commands take part in the menus.
  bar_ = new CKelLuventoEditorMsgListBar(&userStore_, this);
  msgCommands_ = new CKelLuventoEditorMsgCommands(*bar_, &userStore_, messages_, this);

  CreateActions();
  CreateMenus();
  CreateToolBars();
  CreateStatusBar();
  setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
  addDockWidget(Qt::BottomDockWidgetArea, bar_);
  resizeDocks({bar_}, {100}, Qt::Vertical);

  // Client area: the group tree on the left, the start view on the right.
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("Splitter"));
  splitter_->setChildrenCollapsible(false);
  tree_ = new CGroupTreeView(*this, doc_, app_, splitter_);
  tree_->setMinimumSize(100, 100);
  auto* start = new CKelLuventoEditorStartView(doc_, splitter_);
  startView_ = rightPane_ = start;
  splitter_->addWidget(tree_);
  splitter_->addWidget(start);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({200, 700});
  setCentralWidget(splitter_);
  CreateContextMenus();

  RestoreBarState();
  RestorePlacement();
  msgCommands_->ApplyStoredVisibility();

  app_.AddObserver(this);
  ReadCurrentUser();
  app_.RecomputeMayEdit();
  if (messages_) messages_->SetLists(bar_);

  tree_->Rebuild();
  // The keyboard starts in the tree: arrows walk the installations, F2 renames.
  tree_->setFocus(Qt::OtherFocusReason);
  RefreshTitle();
  UpdateCommandUI();

  timer_ = new QTimer(this);
  timer_->setTimerType(Qt::CoarseTimer);
  connect(timer_, &QTimer::timeout, this, &CMainFrame::Tick);
  StartTimer(kTimerInterval);
}

CMainFrame::~CMainFrame() {
  if (timer_) timer_->stop();
  app_.RemoveObserver(this);
  if (messages_) messages_->SetLists(nullptr);
}

// --- Actions and menus -------------------------------------------------------------------

QAction* CMainFrame::AddAction(unsigned id, const QString& text, Handler handler) {
  auto* action = new QAction(text, this);
  action->setData(id);
  action->setIcon(CLuventoEditArtwork::CommandIcon(id));
  connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
  actions_[id] = action;
  handlers_[id] = handler;
  return action;
}

void CMainFrame::CreateActions() {
  // "\t" in a text shows the key in the menu without taking it: the grid has the same
  // keys for its own commands, and a key may only have one owner.
  AddAction(ID_USER_LOGIN, QStringLiteral("User login"), Handler::Frame);
  AddAction(ID_USER_LOGOUT, QStringLiteral("User logout"), Handler::Frame);
  AddAction(ID_FILE_SAVE, QStringLiteral("&Save"), Handler::Document)->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  AddAction(ID_ORGANIZE_PROJECTS, QStringLiteral("Projects..."), Handler::Frame);
  AddAction(ID_LUVENTO_PROJECT_PROPERTIES, QStringLiteral("Project properties..."), Handler::Document);
  AddAction(ID_LUVENTO_REPORT, QStringLiteral("&Report..."), Handler::Document);
  AddAction(ID_FILE_PRINT_SETUP, QStringLiteral("&Print setup..."), Handler::Frame);
  AddAction(ID_APP_EXIT, QStringLiteral("&Exit"), Handler::Frame);

  AddAction(ID_LUVENTO_NEW_INSTALLATION, QStringLiteral("Create installation"), Handler::Document);
  AddAction(ID_LUVENTO_INSTALLATION_SETTINGS, QStringLiteral("Edit installation"), Handler::Document);
  AddAction(ID_LUVENTO_DELETE_INSTALLATION, QStringLiteral("Delete installation"), Handler::Document);
  AddAction(ID_EDIT_REDO, QStringLiteral("&Redo\tCtrl+Y"), Handler::Pane);
  AddAction(ID_EDIT_COPY, QStringLiteral("&Copy\tCtrl+C"), Handler::Pane);
  AddAction(ID_EDIT_PASTE, QStringLiteral("&Paste\tCtrl+V"), Handler::Pane);

  AddAction(ID_LUVENTO_CONNECT, QStringLiteral("&Start Luvento"), Handler::Document);
  AddAction(ID_LUVENTO_DISCONNECT, QStringLiteral("Sto&p Luvento"), Handler::Document);
  AddAction(ID_LUVENTO_ARCHIVE_SETTINGS, QStringLiteral("Luvento &archive settings..."), Handler::Document);
  AddAction(ID_LUVENTO_SETTINGS, QStringLiteral("&Luvento settings..."), Handler::Document);

  AddAction(ID_VIEW_TOOLBAR, QStringLiteral("&Toolbar"), Handler::Frame)->setCheckable(true);
  AddAction(ID_VIEW_STATUS_BAR, QStringLiteral("Status&bar"), Handler::Frame)->setCheckable(true);
  AddAction(ID_HELP_INDEX, QStringLiteral("Help...\tF1"), Handler::Frame)->setShortcut(QKeySequence(Qt::Key_F1));
  AddAction(ID_APP_ABOUT, QStringLiteral("&Version..."), Handler::Frame);

  // The grid's commands of the context menus registered for it.
  AddAction(ID_LUVENTO_READ, QStringLiteral("Read"), Handler::Pane);
  AddAction(ID_LUVENTO_WRITE, QStringLiteral("Write"), Handler::Pane);
  AddAction(ID_ACCESS_NONE, QStringLiteral("None"), Handler::Pane);
  AddAction(ID_ACCESS_READ, QStringLiteral("Read"), Handler::Pane);
  AddAction(ID_ACCESS_WRITE, QStringLiteral("Write"), Handler::Pane);
  AddAction(ID_ACCESS_READ_WRITE, QStringLiteral("Read/Write"), Handler::Pane);

  // The message bar's commands keep their own actions and handlers.
  for (unsigned id : {ID_VIEW_MESSAGE_LIST, ID_DELETE_MESSAGE_LIST,
                      ID_SHOW_LAST_MESSAGE, ID_SAVE_TELEGRAMS}) {
    if (QAction* action = msgCommands_->Action(static_cast<int>(id))) {
      actions_[id] = action;
      handlers_[id] = Handler::MessageBar;
    }
  }
  // Keys work while the frame has any focus.
  for (auto& [id, action] : actions_) addAction(action);
}

void CMainFrame::CreateMenus() {
  auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
    for (int id : ids) {
      if (id == 0) {
        menu->addSeparator();
      } else if (QAction* action = Action(static_cast<unsigned>(id))) {
        menu->addAction(action);
      }
    }
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    menus_.append(menu);
    menuBar()->addMenu(menu);
  };
  add(new CLuventoEditLogoMenu(QStringLiteral("&File"), this),
      {ID_USER_LOGIN, ID_USER_LOGOUT, 0, ID_FILE_SAVE, 0, ID_ORGANIZE_PROJECTS, ID_LUVENTO_PROJECT_PROPERTIES, 0,
       ID_LUVENTO_REPORT, ID_FILE_PRINT_SETUP, 0, ID_APP_EXIT});
  add(new QMenu(QStringLiteral("&Edit"), this),
      {ID_LUVENTO_NEW_INSTALLATION, ID_LUVENTO_INSTALLATION_SETTINGS, ID_LUVENTO_DELETE_INSTALLATION, 0, ID_EDIT_REDO,
       0, ID_EDIT_COPY, ID_EDIT_PASTE});
  add(new QMenu(QStringLiteral("&Options"), this),
      {ID_LUVENTO_CONNECT, ID_LUVENTO_DISCONNECT, 0, ID_SAVE_TELEGRAMS,
       ID_LUVENTO_ARCHIVE_SETTINGS, 0, ID_LUVENTO_SETTINGS});
  add(new QMenu(QStringLiteral("&View"), this),
      {ID_VIEW_MESSAGE_LIST, ID_DELETE_MESSAGE_LIST,
       ID_SHOW_LAST_MESSAGE, 0, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR});
  add(new QMenu(QStringLiteral("&Help"), this), {ID_HELP_INDEX, 0, ID_APP_ABOUT});
}

void CMainFrame::CreateToolBars() {
  mainToolBar_ = new QToolBar(QStringLiteral("Toolbar"), this);
  mainToolBar_->setObjectName(QStringLiteral("Toolbar128"));
  mainToolBar_->setIconSize(QSize(24, 24));
  for (unsigned id : {unsigned(ID_FILE_SAVE), 0u, unsigned(ID_LUVENTO_NEW_INSTALLATION),
                      unsigned(ID_LUVENTO_INSTALLATION_SETTINGS), unsigned(ID_LUVENTO_DELETE_INSTALLATION), 0u,
                      unsigned(ID_LUVENTO_CONNECT), unsigned(ID_LUVENTO_DISCONNECT), 0u, unsigned(ID_LUVENTO_REPORT),
                      0u, unsigned(ID_EDIT_COPY), unsigned(ID_EDIT_PASTE), 0u, unsigned(ID_HELP_INDEX)}) {
    if (id == 0)
      mainToolBar_->addSeparator();
    else
      mainToolBar_->addAction(Action(id));
  }
  addToolBar(Qt::TopToolBarArea, mainToolBar_);

  // The second toolbar starts hidden.
  secondToolBar_ = new QToolBar(QStringLiteral("Users and projects"), this);
  secondToolBar_->setObjectName(QStringLiteral("Toolbar140"));
  secondToolBar_->setIconSize(QSize(24, 24));
  for (unsigned id : {unsigned(ID_USER_LOGIN), unsigned(ID_USER_LOGOUT), unsigned(ID_ORGANIZE_PROJECTS)})
    secondToolBar_->addAction(Action(id));
  addToolBar(Qt::TopToolBarArea, secondToolBar_);
  secondToolBar_->hide();
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  auto* message = new QLabel(QStringLiteral("Ready"), bar);
  message->setObjectName(QStringLiteral("MessagePane"));
  bar->addWidget(message, 1);
  userPane_ = new CLuventoEditUserPane(bar);
  bar->addPermanentWidget(userPane_);
  // The lock keys' panes: their state is not known to the window system here, so they
  // stay greyed as the original shows a lock that is off.
  for (const char* key : {"CAP", "NUM", "SCRL"}) {
    auto* pane = new QLabel(QString::fromLatin1(key), bar);
    pane->setObjectName(QString::fromLatin1(key) + QStringLiteral("Pane"));
    pane->setEnabled(false);
    bar->addPermanentWidget(pane);
  }
}

void CMainFrame::CreateContextMenus() {
  const struct {
    const char* name;
    std::initializer_list<unsigned> ids;
  } menus[] = {
      {"ProjectNodeMenu", {ID_LUVENTO_NEW_INSTALLATION}},
      {"InstallationMenu",
       {ID_LUVENTO_NEW_INSTALLATION, ID_LUVENTO_INSTALLATION_SETTINGS, ID_LUVENTO_DELETE_INSTALLATION}},
      {"GroupAddressMenu", {ID_LUVENTO_READ, ID_LUVENTO_WRITE}},
      {"AccessRightsMenu", {ID_ACCESS_NONE, ID_ACCESS_READ, ID_ACCESS_WRITE, ID_ACCESS_READ_WRITE}},
  };
  for (const auto& m : menus) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::fromLatin1(m.name));
    for (unsigned id : m.ids) menu->addAction(Action(id));
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    contextMenus_[QString::fromLatin1(m.name)] = menu;
  }
}

QList<QMenu*> CMainFrame::Menus() const { return menus_; }

QMenu* CMainFrame::ContextMenu(const QString& name) const {
  auto it = contextMenus_.find(name);
  return it == contextMenus_.end() ? nullptr : it->second;
}

void CMainFrame::ShowContextMenu(const QString& name, const QPoint& globalPos) {
  QMenu* menu = ContextMenu(name);
  if (!menu) return;
  UpdateCommandUI();
  if (popupHook_)
    popupHook_(name, menu, globalPos);
  else
    menu->exec(globalPos);
}

// --- Commands ----------------------------------------------------------------------------

QAction* CMainFrame::Action(unsigned id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// The pane's own action for the command: an action of the pane (added to it, or made
// with it as parent) that carries the id.
QAction* CMainFrame::PaneAction(unsigned id) const {
  if (!rightPane_) return nullptr;
  for (QAction* action : rightPane_->actions())
    if (action->data().toUInt() == id) return action;
  for (QAction* action : rightPane_->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
    if (action->data().toUInt() == id) return action;
  return nullptr;
}

bool CMainFrame::IsCommandEnabled(unsigned id) const {
  auto it = handlers_.find(id);
  if (it == handlers_.end()) return false;
  switch (it->second) {
    case Handler::Document:
      return doc_.IsCommandEnabled(id);
    case Handler::Frame:
      return IsFrameCommandEnabled(id);
    case Handler::MessageBar: {
      msgCommands_->UpdateCommandUI();
      QAction* action = msgCommands_->Action(id);
      return action && action->isEnabled();
    }
    case Handler::Pane: {
      if (auto* pane = dynamic_cast<const ILuventoPaneCommands*>(rightPane_)) return pane->IsPaneCommandEnabled(id);
      QAction* action = PaneAction(id);
      return action && action->isEnabled();
    }
  }
  return false;
}

bool CMainFrame::IsFrameCommandEnabled(unsigned id) const {
  switch (id) {
    case ID_USER_LOGIN:
    case ID_FILE_PRINT_SETUP:
    case ID_APP_EXIT:
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR:
    case ID_HELP_INDEX:
      return true;
    case ID_USER_LOGOUT:
      return !userName_.empty();
    case ID_ORGANIZE_PROJECTS:
      return app_.GetMayEdit() && static_cast<bool>(openOrganizer_);
    case ID_APP_ABOUT:
      return static_cast<bool>(showAbout_);
    default:
      return false;
  }
}

bool CMainFrame::ExecuteCommand(unsigned id) {
  if (!IsCommandEnabled(id)) {
    UpdateCommandUI();
    return false;
  }
  switch (handlers_[id]) {
    case Handler::Document:
      ReportCommandResult(id, doc_.OnCommand(id), messages_);
      break;
    case Handler::Frame:
      RunFrameCommand(id);
      break;
    case Handler::MessageBar: {
      // The bar's handlers toggle by their own state.
      QAction* action = msgCommands_->Action(static_cast<int>(id));
      if (action) action->trigger();
      break;
    }
    case Handler::Pane:
      if (auto* pane = dynamic_cast<ILuventoPaneCommands*>(rightPane_))
        pane->OnPaneCommand(id);
      else if (QAction* action = PaneAction(id))
        action->trigger();
      break;
  }
  // The frame may be on its way out (Exit) but still exists here.
  UpdateCommandUI();
  return true;
}

void CMainFrame::PostCommand(unsigned id) {
  QMetaObject::invokeMethod(this, [this, id] { ExecuteCommand(id); }, Qt::QueuedConnection);
}

void CMainFrame::RunFrameCommand(unsigned id) {
  switch (id) {
    case ID_USER_LOGIN:
      UserLogin();
      break;
    case ID_USER_LOGOUT:
      UserLogout();
      break;
    case ID_ORGANIZE_PROJECTS:
      openOrganizer_();
      break;
    case ID_FILE_PRINT_SETUP:
      PrintSetup();
      break;
    case ID_APP_EXIT:
      close();
      break;
    case ID_VIEW_TOOLBAR:
      mainToolBar_->setVisible(!mainToolBar_->isVisibleTo(this));
      break;
    case ID_VIEW_STATUS_BAR:
      statusBar()->setVisible(!statusBar()->isVisibleTo(this));
      break;
    case ID_HELP_INDEX:
      OpenHelp();
      break;
    case ID_APP_ABOUT:
      showAbout_();
      break;
    default:
      break;
  }
}

void CMainFrame::UpdateCommandUI() {
  msgCommands_->UpdateCommandUI();
  for (auto& [id, action] : actions_) {
    if (handlers_[id] == Handler::MessageBar) continue;
    action->setEnabled(IsCommandEnabled(id));
  }
  actions_[ID_VIEW_TOOLBAR]->setChecked(mainToolBar_->isVisibleTo(this));
  actions_[ID_VIEW_STATUS_BAR]->setChecked(statusBar()->isVisibleTo(this));
  RefreshTitle();
}

void CMainFrame::RefreshTitle() {
  const QString app = Text(IDS_APP_TITLE);
  const QString doc = QString::fromStdString(doc_.GetTitle());
  const QString title = doc.isEmpty() ? app : doc + QStringLiteral(" - ") + app;
  if (windowTitle() != title) setWindowTitle(title);
}

void CMainFrame::PrintSetup() {
  if (!printer_) printer_ = std::make_unique<QPrinter>();
  QPageSetupDialog dialog(printer_.get(), this);
  dialog.exec();
}

void CMainFrame::OpenHelp() {
  const std::string folder = pathStore_ ? pathStore_->ReadText("Paths", "Help", "") : std::string();
  const std::string file = JoinPath(folder, kHelpFile);
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
  // A document that cannot be opened shows nothing.
  if (openUrlHook_)
    openUrlHook_(url);
  else
    QDesktopServices::openUrl(url);
}

// --- Panes -------------------------------------------------------------------------------

bool CMainFrame::IsStartViewShown() const { return startView_ && rightPane_ == startView_; }

void CMainFrame::ReplaceRightPane(QWidget* pane) {
  if (!pane || pane == rightPane_) return;
  setUpdatesEnabled(false);
  QWidget* old = rightPane_;
  const QList<int> sizes = splitter_->sizes();
  // A pane made with the splitter as its parent is in the splitter already: it comes out
  // first, so that it can take the old pane's place.
  if (pane->parentWidget() == splitter_) pane->setParent(nullptr);
  if (old)
    splitter_->replaceWidget(splitter_->indexOf(old), pane);
  else
    splitter_->addWidget(pane);
  pane->setMinimumSize(1, 1);
  rightPane_ = pane;
  if (old == startView_) startView_ = nullptr;
  delete old;
  splitter_->setSizes(sizes);
  pane->show();
  setUpdatesEnabled(true);
  update();
}

void CMainFrame::ShowInstallationPane(const GUID& installation) {
  if (!rightPaneFactory_) return;
  ReplaceRightPane(rightPaneFactory_(splitter_, doc_, installation));
}

GUID CMainFrame::GetSelectedInstallation() const { return tree_->GetSelectedInstallation(); }

void CMainFrame::RedrawGroupTree() { tree_->RedrawGroupTree(); }

void CMainFrame::AddSystemMessage(const std::string& text, std::uint32_t colour) { bar_->AddSystemMessage(text, colour); }

void CMainFrame::AddLuventoMessage(const std::string& text, std::uint32_t colour) {
  bar_->AddLuventoMessage(text, colour);
}

// --- Timer -------------------------------------------------------------------------------

void CMainFrame::Tick() {
  doc_.Tick();
  app_.DeliverStationPackets();
  UpdateCommandUI();
}

void CMainFrame::StartTimer(int intervalMs) {
  timer_->stop();
  if (intervalMs > 0) timer_->start(intervalMs);
}

bool CMainFrame::IsTimerActive() const { return timer_->isActive(); }

// --- User --------------------------------------------------------------------------------

QString CMainFrame::UserPaneText() const { return userPane_->text(); }

void CMainFrame::SetLoggedInUser(const std::string& name) {
  userName_ = name;
  userPane_->SetUserName(userName_);
  UpdateCommandUI();
}

void CMainFrame::ReadCurrentUser() {
  std::string name;
  SetLoggedInUser(loginPort_ && loginPort_->GetCurrentUser(&name) == S_OK ? name : std::string());
}

void CMainFrame::UserLogin() {
  if (!loginPort_) return;
  CKelUtilAuthDlgLogin dialog(loginPort_, this);
  dialog.exec();
}

void CMainFrame::UserLogout() {
  if (loginPort_) loginPort_->Logout();
}

void CMainFrame::OnUpdate(ISubject*, IMessage* message) {
  auto* station = static_cast<CAppStationMsg*>(message ? message->QueryGuid(CAppStationMsg::CLSID) : nullptr);
  if (station && station->GetPacket()) OnStationPacket(station->GetPacket());
}

void CMainFrame::OnStationPacket(IKelAPacket* packet) {
  std::int16_t kind = 0;
  std::int32_t code = 0;
  if (FAILED(packet->get_Kind(&kind)) || kind != suite::kStationEvent) return;
  if (FAILED(packet->get_Code(&code)) || (code != suite::kUserLogin && code != suite::kUserLogout)) return;
  Variant value;
  const bool isText = SUCCEEDED(packet->get_Value(&value)) && value.GetType() == Variant::Type::Text;
  if (isText) {
    if (code == suite::kUserLogin) {
      // The login component names who is logged in now; the packet's name otherwise.
      std::string name;
      if (!loginPort_ || loginPort_->GetCurrentUser(&name) != S_OK) name = value.Text();
      SetLoggedInUser(name);
    } else {
      SetLoggedInUser({});
    }
  }
  // Whatever the packet carried, the right is asked for again.
  app_.RecomputeMayEdit();
  UpdateCommandUI();
}

// --- Placement and closing -----------------------------------------------------------------

void CMainFrame::RestorePlacement() {
  placementRestored_ = false;
  const auto placement = CWindowPlacement::Parse(userStore_.ReadText(kPlacementSection, kPlacementValue, ""));
  placementRestored_ = placement && ApplyNormalRect(*this, *placement);
}

void CMainFrame::WritePlacement() {
  userStore_.WriteText(kPlacementSection, std::string_view(kPlacementValue),
                       std::string_view(PlacementOf(*this).Format()));
}

void CMainFrame::RestoreBarState() {
  const std::string state = userStore_.ReadText(kBarStateSection, kBarStateValue, "");
  if (!state.empty()) restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
}

void CMainFrame::SaveBarState() {
  const QByteArray state = saveState().toBase64();
  userStore_.WriteText(kBarStateSection, std::string_view(kBarStateValue), std::string_view(state.toStdString()));
}

void CMainFrame::ShowFrame(int showCommand) {
  switch (showCommand) {
    case 0:
      hide();
      break;
    case kShowMinimized:
    case 6:  // minimise
    case 7:  // minimised, not active
      showMinimized();
      break;
    case kShowMaximized:
      showMaximized();
      break;
    default:
      showNormal();
      break;
  }
}

bool CMainFrame::AskForQuit() const {
  if (askForQuit_) return *askForQuit_;
  return userStore_.ReadNumber(kUiSettingsSection, kAskForQuitValue, 1) != 0;
}

void CMainFrame::CloseWithoutQuestions() {
  withoutQuestions_ = true;
  close();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!withoutQuestions_ && doc_.GetInstallations().AreAllConnected() && AskForQuit()) {
    const QString question = Text(IDS_QUIT_QUESTION);
    const int answer = questionHook_ ? questionHook_(question)
                                     : CKelMessageBox::Question(this, Text(IDS_APP_TITLE), question,
                                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
      event->ignore();
      return;
    }
  }
  StartTimer(0);
  WritePlacement();
  SaveBarState();
  event->accept();
  emit FrameClosed();
}
