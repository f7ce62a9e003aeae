/*
 * Builds the editor's main window and sends every menu, toolbar and key command through one router
 * keyed by command id. The constructor creates the message bar and the command targets before the
 * actions. The actions come before the menus, toolbars and status bar that look them up by id, and
 * the client area comes before the pane cycle that walks its panes. UpdateCommandUI runs on each
 * menu opening, each executed command and each timer tick; it re-reads the enabled state of every
 * action and refreshes the login hint and the title. Closing may ask about quitting, then stops
 * the timer and stores the placement and the docking state.
 */
#include "ui/shell/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <memory>

#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoDocCommands.h"
#include "app/LuventoEditAppModel.h"
#include "app/LuventoLoggedInUser.h"
#include "app/LuventoShellCommands.h"
#include "messages/LuventoMessageOutput.h"
#include "platform/Colour.h"
#include "resources/StringTable.h"
#include "station/KelUtilAuthPort.h"
#include "support/RegistryAccess.h"
#include "ui/common/KelMessageBox.h"
#include "ui/common/WindowPlacementWidget.h"
#include "ui/messages/KelLuventoEditorMsgCommands.h"
#include "ui/messages/KelLuventoEditorMsgListBar.h"
#include "ui/shell/GroupTreeNode.h"
#include "ui/shell/GroupTreeView.h"
#include "ui/shell/KelLuventoEditorStartView.h"
#include "ui/shell/KelUtilAuthDlgLogin.h"
#include "ui/shell/LuventoEditArtwork.h"
#include "ui/shell/LuventoEditHelp.h"
#include "ui/shell/LuventoEditLoginHint.h"
#include "ui/shell/LuventoEditLogoMenu.h"
#include "ui/shell/LuventoEditPaneCycle.h"
#include "ui/shell/LuventoEditPaneFocusMark.h"
#include "ui/shell/LuventoEditTreePaneWidth.h"
#include "ui/shell/LuventoEditUserPane.h"

namespace {

// The section and value under which the user store keeps the window's placement; it is read at
// start and written on close.
constexpr const char* kPlacementSection = "WindowPlacement";
constexpr const char* kPlacementValue = "Position";
// The docking state of the bars, under the profile "Settings" and the bar's name.
constexpr const char* kBarStateSection = "Settings\\MsgBar";
constexpr const char* kBarStateValue = "State";


QString Text(unsigned id) { return QString::fromStdString(LoadResourceString(id)); }

}  // namespace

CMainFrame::CMainFrame(CKelLuventoEditorDoc& doc, CLuventoEditAppModel& app, CRegistryAccess& userStore,
                       CKelUtilAuthPort* loginPort, CLuventoMessageOutput* messages, QWidget* parent)
    : QMainWindow(parent),
      doc_(doc),
      app_(app),
      userStore_(userStore),
      messages_(messages),
      user_(std::make_unique<CLuventoLoggedInUser>(app, loginPort)),
      shellCommands_(std::make_unique<CLuventoShellCommands>(*user_, app)),
      router_(messages) {
  setObjectName(QStringLiteral("MainFrame"));
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  resize(900, 640);

  // The message bar first: its commands take part in the menus.
  bar_ = new CKelLuventoEditorMsgListBar(&userStore_, this);
  msgCommands_ = new CKelLuventoEditorMsgCommands(*bar_, &userStore_, messages_, this);
  // Through the message output where there is one: the archive and the trace keep it too.
  help_ = new CLuventoEditHelp(*this, [this](const std::string& text) {
    // Without a message output, the text goes only into the bar's own System list.
    if (messages_)
      messages_->AddSystemMessage(text, colours::kError);
    else
      AddSystemMessage(text, colours::kError);
  });

  // Targets come before actions, because AddAction routes each id to its target and paneCommands_
  // and barCommands_ must exist by then. Actions come before menus, toolbars and status bar, which
  // fetch them by id.
  CreateCommandTargets();
  CreateActions();
  CreateMenus();
  CreateToolBars();
  CreateStatusBar();
  // Both bottom corners belong to the bottom dock area, so the message bar spans the whole width
  // under the side docks as well.
  setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
  addDockWidget(Qt::BottomDockWidgetArea, bar_);
  // The bar starts at its preferred height; RestoreBarState below may replace this with the saved
  // layout.
  resizeDocks({bar_}, {bar_->sizeHint().height()}, Qt::Vertical);

  CreateClientArea();
  CreateContextMenus();
  CreatePaneCycle();

  // Restored once every toolbar and dock exists, since restoreState matches them by object name.
  RestoreBarState();
  RestorePlacement();
  msgCommands_->ApplyStoredVisibility();

  // The handler follows later logins and logouts; the direct call shows the user who is already
  // logged in.
  user_->SetChangeHandler([this] { ShowLoggedInUser(); });
  ShowLoggedInUser();
  if (messages_) messages_->SetLists(bar_);

  // Filling the tree emits rowsInserted, which queues a single FitToNamesLater for the tree pane's
  // width.
  tree_->Rebuild();
  // The keyboard starts in the tree: arrows walk the installations, F2 renames.
  tree_->setFocus(Qt::OtherFocusReason);
  RefreshTitle();
  UpdateCommandUI();

  // The coarse timer drives Tick every kTimerInterval ms. The precise single-shot fadeTimer_
  // handles fades due before the next tick, and after running them it re-arms itself for the next
  // one.
  timer_ = new QTimer(this);
  timer_->setTimerType(Qt::CoarseTimer);
  connect(timer_, &QTimer::timeout, this, &CMainFrame::Tick);
  fadeTimer_ = new QTimer(this);
  fadeTimer_->setTimerType(Qt::PreciseTimer);
  fadeTimer_->setSingleShot(true);
  connect(fadeTimer_, &QTimer::timeout, this, [this] {
    doc_.RunFades();
    ArmFadeTimer();
  });
  StartTimer(kTimerInterval);
}

CMainFrame::~CMainFrame() {
  if (timer_) timer_->stop();
  // Unhooks the output from the bar, which is a child of this window and goes with it.
  if (messages_) messages_->SetLists(nullptr);
}

// --- Actions and menus -------------------------------------------------------------------

void CMainFrame::CreateCommandTargets() {
  // Commands the shell runs itself. The organizer and about handlers are set later, through
  // SetOpenOrganizer and SetShowAbout.
  shellCommands_->SetHandler(ID_USER_LOGIN, [this] { UserLogin(); });
  shellCommands_->SetHandler(ID_USER_LOGOUT, [this] { UserLogout(); });
  shellCommands_->SetHandler(ID_FILE_PRINT_SETUP, [this] { PrintSetup(); });
  shellCommands_->SetHandler(ID_APP_EXIT, [this] { close(); });
  // isVisibleTo(this) rather than isVisible, so the toggle reads the bar's own state even while
  // the window is hidden or minimised.
  shellCommands_->SetHandler(ID_VIEW_TOOLBAR, [this] { mainToolBar_->setVisible(!mainToolBar_->isVisibleTo(this)); });
  shellCommands_->SetHandler(ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(!statusBar()->isVisibleTo(this)); });
  shellCommands_->SetHandler(ID_HELP_INDEX, [this] { help_->ShowManual(); });

  // Grid commands are enabled and run through the action that carries the same id on the current
  // right pane. Without such an action the command stays greyed, and running it does nothing.
  paneCommands_ = std::make_unique<CLuventoCommandFunctions>(
      [this](unsigned id) {
        QAction* action = PaneAction(id);
        return action && action->isEnabled();
      },
      [this](unsigned id) {
        if (QAction* action = PaneAction(id)) action->trigger();
        return S_OK;
      });
  // The bar's actions toggle by their own state.
  barCommands_ = std::make_unique<CLuventoCommandFunctions>(
      [this](unsigned id) {
        // The bar sets its actions' enabled states itself, so it is updated before the state is
        // read.
        msgCommands_->UpdateCommandUI();
        QAction* action = msgCommands_->Action(id);
        return action && action->isEnabled();
      },
      [this](unsigned id) {
        if (QAction* action = msgCommands_->Action(id)) action->trigger();
        return S_OK;
      });
}

void CMainFrame::SetOpenOrganizer(std::function<void()> open) {
  shellCommands_->SetHandler(ID_ORGANIZE_PROJECTS, std::move(open));
}

void CMainFrame::SetShowAbout(std::function<void()> show) { shellCommands_->SetHandler(ID_APP_ABOUT, std::move(show)); }

// Each action keeps its id in data(), takes its artwork icon and runs through ExecuteCommand, so
// every command refreshes the UI afterwards. The router ties the id to its target.
QAction* CMainFrame::AddAction(unsigned id, const QString& text, ILuventoCommandTarget& target) {
  auto* action = new QAction(text, this);
  action->setData(id);
  action->setIcon(CLuventoEditArtwork::CommandIcon(id));
  connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
  actions_[id] = action;
  router_.Route(id, target);
  return action;
}

void CMainFrame::CreateActions() {
  // "\t" in a text shows the key in the menu without taking it: the grid has the same
  // keys for its own commands, and a key may only have one owner. Each item of a menu has
  // a letter of its own: Alt+F, P must not reach Print setup because Projects is greyed.
  AddAction(ID_USER_LOGIN, QStringLiteral("User &login"), *shellCommands_);
  AddAction(ID_USER_LOGOUT, QStringLiteral("User log&out"), *shellCommands_);
  // Save owns Ctrl+S as a real shortcut, unlike the keys shown after the tab for Redo, Copy and
  // Paste.
  AddAction(ID_FILE_SAVE, QStringLiteral("&Save"), doc_)->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  AddAction(ID_ORGANIZE_PROJECTS, QStringLiteral("&Projects..."), *shellCommands_);
  AddAction(ID_LUVENTO_PROJECT_PROPERTIES, QStringLiteral("Project propert&ies..."), doc_);
  AddAction(ID_LUVENTO_REPORT, QStringLiteral("&Report..."), doc_);
  AddAction(ID_FILE_PRINT_SETUP, QStringLiteral("Print set&up..."), *shellCommands_);
  AddAction(ID_APP_EXIT, QStringLiteral("&Exit"), *shellCommands_);

  AddAction(ID_LUVENTO_NEW_INSTALLATION, QStringLiteral("Crea&te installation"), doc_);
  AddAction(ID_LUVENTO_INSTALLATION_SETTINGS, QStringLiteral("E&dit installation"), doc_);
  AddAction(ID_LUVENTO_DELETE_INSTALLATION, QStringLiteral("De&lete installation"), doc_);
  // Routed to paneCommands_: enabled only while the right pane carries an action with this id.
  AddAction(ID_EDIT_REDO, QStringLiteral("&Redo\tCtrl+Y"), *paneCommands_);
  AddAction(ID_EDIT_COPY, QStringLiteral("&Copy\tCtrl+C"), *paneCommands_);
  AddAction(ID_EDIT_PASTE, QStringLiteral("&Paste\tCtrl+V"), *paneCommands_);

  AddAction(ID_LUVENTO_CONNECT, QStringLiteral("&Start Luvento"), doc_);
  AddAction(ID_LUVENTO_DISCONNECT, QStringLiteral("Sto&p Luvento"), doc_);
  AddAction(ID_LUVENTO_ARCHIVE_SETTINGS, QStringLiteral("Luvento &archive settings..."), doc_);
  AddAction(ID_LUVENTO_SETTINGS, QStringLiteral("&Luvento settings..."), doc_);

  // A trigger flips the check and the handler flips the bar; UpdateCommandUI then sets the check
  // from the bar's actual visibility.
  AddAction(ID_VIEW_TOOLBAR, QStringLiteral("&Toolbar"), *shellCommands_)->setCheckable(true);
  AddAction(ID_VIEW_STATUS_BAR, QStringLiteral("Status&bar"), *shellCommands_)->setCheckable(true);
  AddAction(ID_HELP_INDEX, QStringLiteral("&Help...\tF1"), *shellCommands_)->setShortcut(QKeySequence(Qt::Key_F1));
  AddAction(ID_APP_ABOUT, QStringLiteral("&Version..."), *shellCommands_);

  // The grid's commands of the context menus registered for it.
  AddAction(ID_LUVENTO_READ, QStringLiteral("Read"), *paneCommands_);
  AddAction(ID_LUVENTO_WRITE, QStringLiteral("Write"), *paneCommands_);
  AddAction(ID_ACCESS_NONE, QStringLiteral("None"), *paneCommands_);
  AddAction(ID_ACCESS_READ, QStringLiteral("Read"), *paneCommands_);
  AddAction(ID_ACCESS_WRITE, QStringLiteral("Write"), *paneCommands_);
  AddAction(ID_ACCESS_READ_WRITE, QStringLiteral("Read/Write"), *paneCommands_);

  // The message bar's commands keep their own actions and handlers.
  for (unsigned id : {ID_VIEW_MESSAGE_LIST, ID_DELETE_MESSAGE_LIST,
                      ID_SHOW_LAST_MESSAGE, ID_SAVE_TELEGRAMS}) {
    // An id the bar gives no action for is left out of actions_ and of the router, and the menus
    // skip it.
    if (QAction* action = msgCommands_->Action(id)) {
      actions_[id] = action;
      router_.Route(id, *barCommands_);
    }
  }
  // Keys work while the frame has any focus.
  for (auto& [id, action] : actions_) addAction(action);
}

void CMainFrame::CreateMenus() {
  // Id 0 stands for a separator; an id without an action is passed over.
  auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
    for (int id : ids) {
      if (id == 0) {
        menu->addSeparator();
      } else if (QAction* action = Action(static_cast<unsigned>(id))) {
        menu->addAction(action);
      }
    }
    // Each menu refreshes all commands before it opens, so its enabled states and the greyed
    // commands' tips are current.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    menu->setToolTipsVisible(true);  // a greyed command's tip says why
    menus_.append(menu);
    menuBar()->addMenu(menu);
  };
  // Only File is a CLuventoEditLogoMenu with the logo stripe; the others are plain menus.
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
  // 0 is a separator. The toolbar holds the same QAction objects as the menus, so one enabled
  // state serves both.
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
  // Hidden after it is added; RestoreBarState may show it again when it was saved visible.
  secondToolBar_->hide();
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  // Stretch 1 lets the message pane take the width left of the permanent panes.
  // CLuventoEditLoginHint writes its text from then on.
  auto* message = new QLabel(CLuventoEditLoginHint::ReadyText(), bar);
  message->setObjectName(QStringLiteral("MessagePane"));
  bar->addWidget(message, 1);
  // The commands greyed without the edit right say how to get it.
  loginHint_ = std::make_unique<CLuventoEditLoginHint>(*message);
  // The commands that need the edit right; while greyed, their tips and the message pane say how
  // to get it.
  for (unsigned id : {ID_FILE_SAVE, ID_ORGANIZE_PROJECTS, ID_LUVENTO_PROJECT_PROPERTIES, ID_LUVENTO_NEW_INSTALLATION,
                      ID_LUVENTO_INSTALLATION_SETTINGS, ID_LUVENTO_DELETE_INSTALLATION, ID_LUVENTO_DISCONNECT,
                      ID_LUVENTO_ARCHIVE_SETTINGS, ID_LUVENTO_SETTINGS})
    loginHint_->Watch(Action(id));
  serversPane_ = new QLabel(bar);
  serversPane_->setObjectName(QStringLiteral("ServersPane"));
  // Stays hidden until SetServersStatus gives it text.
  serversPane_->setHidden(true);
  bar->addPermanentWidget(serversPane_);
  userPane_ = new CLuventoEditUserPane(bar);
  bar->addPermanentWidget(userPane_);
  // The lock keys' panes: their state is not known to the window system here, so they
  // stay greyed as the original shows a lock that is off.
  for (const char* key : {"CAP", "NUM", "SCRL"}) {
    auto* pane = new QLabel(QString::fromLatin1(key), bar);
    // The object name is the key's name plus Pane, for example CAPPane.
    pane->setObjectName(QString::fromLatin1(key) + QStringLiteral("Pane"));
    pane->setEnabled(false);
    bar->addPermanentWidget(pane);
  }
}

void CMainFrame::CreateContextMenus() {
  // Each named popup lists shared actions by id; ShowContextMenu finds the popup by its name.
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

// The group tree on the left, the start view on the right; the tree keeps its width.
void CMainFrame::CreateClientArea() {
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("Splitter"));
  // Neither pane can be dragged down to zero width.
  splitter_->setChildrenCollapsible(false);
  tree_ = new CGroupTreeView(*this, doc_, app_, splitter_);
  tree_->setMinimumSize(100, 100);
  auto* start = new CKelLuventoEditorStartView(doc_, splitter_);
  // Both pointers start at the start view; ReplaceRightPane clears startView_ once that view is
  // gone.
  startView_ = rightPane_ = start;
  splitter_->addWidget(tree_);
  splitter_->addWidget(start);
  // When the window grows, the right pane takes the extra width; after splitter resizes,
  // treeWidth_ puts the tree's width back.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({kTreeWidth, 700});
  setCentralWidget(splitter_);
  treeWidth_ = new CLuventoEditTreePaneWidth(
      *splitter_, [this] { return tree_->NamesWidth(); }, kTreeWidth);
  // New nodes and renamed ones.
  connect(tree_->model(), &QAbstractItemModel::rowsInserted, treeWidth_, &CLuventoEditTreePaneWidth::FitToNamesLater);
  // Both signals queue a single fit, so a rebuild that emits many of them measures the names once.
  connect(tree_->model(), &QAbstractItemModel::dataChanged, treeWidth_, &CLuventoEditTreePaneWidth::FitToNamesLater);
}

void CMainFrame::CreatePaneCycle() {
  paneCycle_ = new CLuventoEditPaneCycle(*this, [this] {
    // The list is built anew on each F6, so it always holds the current right pane and any docks
    // added later. Its order is tree, right pane, the other docks, and last the message bar's
    // content.
    QList<QWidget*> panes{tree_, rightPane_};
    // The docks the application adds (live control) before the messages at the bottom.
    for (QDockWidget* dock : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
      if (dock != bar_ && dock->widget()) panes << dock->widget();
    panes << bar_->widget();
    return panes;
  });
  // The mark uses the cycle's PaneOf to find the pane that holds the focus.
  focusMark_ = new CLuventoEditPaneFocusMark(*this, *paneCycle_);
}

QList<QMenu*> CMainFrame::Menus() const { return menus_; }

QMenu* CMainFrame::ContextMenu(const QString& name) const {
  auto it = contextMenus_.find(name);
  return it == contextMenus_.end() ? nullptr : it->second;
}

void CMainFrame::ShowContextMenu(const QString& name, const QPoint& globalPos) {
  QMenu* menu = ContextMenu(name);
  if (!menu) return;
  // Commands are refreshed before the popup opens. popupHook_, when it is set, takes the place of
  // the modal exec.
  UpdateCommandUI();
  if (popupHook_)
    popupHook_(name, menu, globalPos);
  else
    menu->exec(globalPos);
}

// For menus a pane builds itself. Unlike ShowContextMenu, this does not refresh the commands
// first.
void CMainFrame::ShowOwnMenu(const QString& name, QMenu* menu, const QPoint& globalPos) {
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
  // Searches the actions added to the right pane first, then its direct QAction children; the
  // first action whose data equals the id wins. An action without data gives 0, so it never
  // matches a nonzero id.
  if (!rightPane_) return nullptr;
  for (QAction* action : rightPane_->actions())
    if (action->data().toUInt() == id) return action;
  for (QAction* action : rightPane_->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
    if (action->data().toUInt() == id) return action;
  return nullptr;
}

bool CMainFrame::IsCommandEnabled(unsigned id) const { return router_.IsEnabled(id); }

bool CMainFrame::ExecuteCommand(unsigned id) {
  const bool ran = router_.Execute(id);
  // The frame may be on its way out (Exit) but still exists here.
  UpdateCommandUI();
  return ran;
}

void CMainFrame::PostCommand(unsigned id) {
  // Queued: the command runs once control is back in the event loop, not inside the caller.
  QMetaObject::invokeMethod(this, [this, id] { ExecuteCommand(id); }, Qt::QueuedConnection);
}

void CMainFrame::UpdateCommandUI() {
  // The bar's update comes first, and its ids are skipped below, so the router never overrides the
  // bar's own states.
  msgCommands_->UpdateCommandUI();
  for (auto& [id, action] : actions_) {
    if (router_.TargetOf(id) == barCommands_.get()) continue;  // the bar's own update did them
    action->setEnabled(IsCommandEnabled(id));
  }
  // Runs after the enabled states, because the hint reads each watched action's isEnabled.
  if (loginHint_) loginHint_->Update(app_.GetMayEdit(), user_->Name());
  // The checks follow the bars' actual visibility, including changes made by restoreState or by
  // the bars themselves.
  actions_[ID_VIEW_TOOLBAR]->setChecked(mainToolBar_->isVisibleTo(this));
  actions_[ID_VIEW_STATUS_BAR]->setChecked(statusBar()->isVisibleTo(this));
  RefreshTitle();
}

void CMainFrame::RefreshTitle() {
  // Example: a document titled Plant with unsaved changes gives "Plant* - " followed by the
  // application title. An empty document title gives the application title alone.
  const QString app = Text(IDS_APP_TITLE);
  QString doc = QString::fromStdString(doc_.GetTitle());
  // Changes not yet on the disk are marked, as editors mark them.
  if (!doc.isEmpty() && doc_.HasUnsavedChanges()) doc += QLatin1Char('*');
  const QString title = doc.isEmpty() ? app : doc + QStringLiteral(" - ") + app;
  // Set only on a change, since this runs on every tick.
  if (windowTitle() != title) setWindowTitle(title);
}

void CMainFrame::SetHelpDocument(std::string path) { help_->SetDocument(std::move(path)); }

void CMainFrame::SetOpenUrlHook(OpenUrlHook hook) { help_->SetOpenUrlHook(std::move(hook)); }

void CMainFrame::PrintSetup() {
  // Made once and kept, so the page settings chosen carry over to the next Print setup.
  if (!printer_) printer_ = std::make_unique<QPrinter>();
  QPageSetupDialog dialog(printer_.get(), this);
  dialog.exec();
}

// --- Panes -------------------------------------------------------------------------------

bool CMainFrame::IsStartViewShown() const { return startView_ && rightPane_ == startView_; }

// Swaps the splitter's right column for a new pane and deletes the old one. The splitter sizes are
// kept so the tree's width does not jump.
void CMainFrame::ReplaceRightPane(QWidget* pane) {
  if (!pane || pane == rightPane_) return;
  // Updates are off during the swap, so the window paints once at the end.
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
  // A 1 x 1 minimum lets the splitter give the new pane whatever width the tree leaves.
  pane->setMinimumSize(1, 1);
  rightPane_ = pane;
  if (old == startView_) startView_ = nullptr;
  // Deleted only after rightPane_ points to the new pane, so PaneAction and the pane cycle never
  // reach the old pane.
  delete old;
  splitter_->setSizes(sizes);
  pane->show();
  setUpdatesEnabled(true);
  update();
}

void CMainFrame::ShowInstallationPane(const GUID& installation) {
  // Without a factory the right pane stays as it is.
  if (!rightPaneFactory_) return;
  ReplaceRightPane(rightPaneFactory_(splitter_, doc_, installation));
}

GUID CMainFrame::GetSelectedInstallation() const { return tree_->GetSelectedInstallation(); }

void CMainFrame::SelectInstallation(const GUID& installation) {
  // Nothing happens for an installation the tree does not know, or while there is no tree.
  if (CGroupTreeNode* node = tree_ ? tree_->InstallationNode(installation) : nullptr) tree_->setCurrentItem(node);
}

void CMainFrame::RedrawGroupTree() { tree_->RedrawGroupTree(); }

void CMainFrame::AddSystemMessage(const std::string& text, std::uint32_t colour) { bar_->AddSystemMessage(text, colour); }

void CMainFrame::AddLuventoMessage(const std::string& text, std::uint32_t colour) {
  bar_->AddLuventoMessage(text, colour);
}

// --- Timer -------------------------------------------------------------------------------

void CMainFrame::Tick() {
  // Order of a tick: the document, then the fades due before the next tick, the station's packets
  // and the optional hook, then the command states and the tree's availability.
  doc_.Tick();
  ArmFadeTimer();
  app_.DeliverStationPackets();
  if (tickHook_) tickHook_();
  UpdateCommandUI();
  if (tree_) tree_->FollowAvailability();
}

void CMainFrame::SetServersStatus(const QString& text) {
  // An unchanged text does nothing; empty text hides the pane.
  if (serversPane_->text() == text) return;
  serversPane_->setText(text);
  serversPane_->setHidden(text.isEmpty());
}

QString CMainFrame::ServersStatus() const { return serversPane_->text(); }

void CMainFrame::StartTimer(int intervalMs) {
  // An interval of zero or less leaves the timer stopped; closeEvent passes 0 for that.
  timer_->stop();
  if (intervalMs > 0) timer_->start(intervalMs);
}

bool CMainFrame::IsTimerActive() const { return timer_->isActive(); }

void CMainFrame::ArmFadeTimer() {
  const std::optional<std::chrono::milliseconds> due = doc_.FadeDueIn();
  // Within a tick the tick itself runs them.
  if (!due || *due >= std::chrono::milliseconds(kTimerInterval)) return;
  fadeTimer_->start(static_cast<int>(due->count()));
}

// --- User --------------------------------------------------------------------------------

QString CMainFrame::UserPaneText() const { return userPane_->text(); }

const std::string& CMainFrame::GetLoggedInUser() const { return user_->Name(); }

void CMainFrame::ShowLoggedInUser() {
  userPane_->SetUserName(user_->Name());
  UpdateCommandUI();
}

void CMainFrame::UserLogin() {
  // Without a login port, login and logout both do nothing.
  if (!user_->LoginPort()) return;
  CKelUtilAuthDlgLogin dialog(user_->LoginPort(), this);
  dialog.exec();
}

void CMainFrame::UserLogout() {
  if (user_->LoginPort()) user_->LoginPort()->Logout();
}

// --- Placement and closing -----------------------------------------------------------------

void CMainFrame::RestorePlacement() {
  // True only when a stored placement parsed and ApplyNormalRect applied it.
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
  // Kept as Base64 text because the store holds strings. An empty value keeps the layout built in
  // the constructor.
  if (!state.empty()) restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
}

void CMainFrame::SaveBarState() {
  const QByteArray state = saveState().toBase64();
  userStore_.WriteText(kBarStateSection, std::string_view(kBarStateValue), std::string_view(state.toStdString()));
}

void CMainFrame::ShowFrame(int showCommand) {
  // 0 hides the window; any value not listed shows it in its normal state.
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

void CMainFrame::CloseWithoutQuestions() {
  // Skips the quit question in closeEvent; the placement and the docking state are still saved.
  withoutQuestions_ = true;
  close();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The question comes only while all installations are connected and askForQuit_ is set, and
  // questionHook_ answers it when set. Any answer but Yes keeps the window open and saves nothing.
  if (!withoutQuestions_ && doc_.GetInstallations().AreAllConnected() && askForQuit_) {
    const QString question = Text(IDS_QUIT_QUESTION);
    const int answer = questionHook_ ? questionHook_(question)
                                     : CKelMessageBox::Question(this, Text(IDS_APP_TITLE), question,
                                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
      event->ignore();
      return;
    }
  }
  // The timer stops first so no tick runs while the window closes; the placement and docking state
  // are stored before FrameClosed is emitted.
  StartTimer(0);
  WritePlacement();
  SaveBarState();
  event->accept();
  emit FrameClosed();
}
