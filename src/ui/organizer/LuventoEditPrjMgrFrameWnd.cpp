/*
 * Serves as the project organizer's main window, owning the organizer document and showing it
 * through a project list above a property tab, split vertically. Every menu command goes through
 * RunCommand: Exit, Help and Version are handled here, and all others go to the document, which
 * enables and refuses them. Enabled states are refreshed by a 50 ms timer, whenever a menu opens
 * and after each document command. The window observes the document and reloads the list through a
 * queued call when the project list changes; it also serves the document's requests for message
 * boxes, dialogs and the wait cursor, and stores its placement and the list height in the user
 * settings.
 */
#include "ui/organizer/LuventoEditPrjMgrFrameWnd.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

#include "app/LuventoEditAppModel.h"
#include "organizer/LuventoEditPrjMgrCommands.h"
#include "organizer/LuventoEditPrjMgrUpdateInfo.h"
#include "resources/StringTable.h"
#include "support/RegistryAccess.h"
#include "ui/common/KelMessageBox.h"
#include "ui/common/WindowPlacementWidget.h"
#include "ui/organizer/LuventoEditPrjMgrDlgPrjProcessNew.h"
#include "ui/organizer/LuventoEditPrjMgrDlgPrjRename.h"
#include "ui/organizer/LuventoEditPrjMgrVisAllProcessView.h"
#include "ui/organizer/LuventoEditPrjMgrVisPrjPropGeneral.h"

namespace {
QString Text(unsigned id) { return QString::fromStdString(LoadResourceString(id)); }
}  // namespace

CLuventoEditPrjMgrFrameWnd::CLuventoEditPrjMgrFrameWnd(CLuventoEditPrjMgrSurroundings surroundings, QWidget* parent)
    : QMainWindow(parent), surroundings_(std::move(surroundings)) {
  // Closing deletes the window, so the destructor runs after closeEvent.
  setAttribute(Qt::WA_DeleteOnClose);
  ComPtr<IUnknown> root = surroundings_.root;
  // Without a given root, the application's root object is used.
  if (!root && surroundings_.app) root = surroundings_.app->GetRootObject();
  doc_ = std::make_unique<CLuventoEditPrjMgrDoc>(surroundings_.app, root);
  // The document calls back into this window for message boxes, dialogs and the wait cursor.
  doc_->SetUserInterface(this);

  BuildMenu();
  splitter_ = new QSplitter(Qt::Vertical, this);
  list_ = new CLuventoEditPrjMgrVisAllProcessView(*doc_, splitter_);
  auto* tabs = new QTabWidget(splitter_);
  tabs->setDocumentMode(true);
  properties_ = new CLuventoEditPrjMgrVisPrjPropGeneral(*doc_, tabs);
  tabs->addTab(properties_, Text(IDS_PRJMGR_TAB_GENERAL));
  splitter_->addWidget(list_);
  splitter_->addWidget(tabs);
  // The list keeps its height; the record takes what is left.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  // Neither pane can be dragged down to nothing.
  splitter_->setChildrenCollapsible(false);
  setCentralWidget(splitter_);
  // An open request from the list takes the same path as Project > Open, so the document's rule
  // applies to it as well.
  connect(list_, &CLuventoEditPrjMgrVisAllProcessView::openRequested, this, [this] { RunCommand(ID_PRJMGR_OPEN); });

  doc_->AddObserver(this);
  // The flag lets both closeEvent and the destructor call StopObserving while the observer is
  // removed only once.
  observing_ = true;
  setWindowTitle(Text(IDS_PRJMGR_TITLE));
  setMinimumSize(kMinWidth, kMinHeight);
  resize(600, 450);

  doc_->LoadProjects();  // a failing component leaves the list as far as it was read
  list_->Rebuild();
  // Placement is restored after the list is filled, so the saved list height is applied to a
  // populated view.
  RestorePlacement();

  commandTimer_ = new QTimer(this);
  commandTimer_->setInterval(50);
  connect(commandTimer_, &QTimer::timeout, this, &CLuventoEditPrjMgrFrameWnd::UpdateCommands);
  commandTimer_->start();
  UpdateCommands();
}

CLuventoEditPrjMgrFrameWnd::~CLuventoEditPrjMgrFrameWnd() {
  // Written again here, since the window can be destroyed without a close. The central widget is
  // then deleted before doc_ is reset, so the views holding the document go first.
  StopObserving();
  WritePlacement();
  // The views leave the document before it goes.
  delete takeCentralWidget();
  doc_.reset();
  // Once the organizer is gone, focus returns to the main window.
  if (QWidget* main = surroundings_.mainWindow) {
    main->raise();
    main->activateWindow();
    main->setFocus();
    main->update();
  }
}

void CLuventoEditPrjMgrFrameWnd::BuildMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  AddCommand(file, QStringLiteral("&Exit"), ID_PRJMGR_EXIT);
  QMenu* project = menuBar()->addMenu(QStringLiteral("&Project"));
  AddCommand(project, QStringLiteral("&New"), ID_PRJMGR_NEW);
  AddCommand(project, QStringLiteral("&Open"), ID_PRJMGR_OPEN);
  AddCommand(project, QStringLiteral("&Rename"), ID_PRJMGR_RENAME);
  AddCommand(project, QStringLiteral("&Close"), ID_PRJMGR_CLOSE);
  AddCommand(project, QStringLiteral("&Delete"), ID_PRJMGR_DELETE);
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  AddCommand(help, QStringLiteral("&Help..."), ID_HELP_INDEX)->setShortcut(QKeySequence(Qt::Key_F1));
  AddCommand(help, QStringLiteral("&Version..."), ID_APP_ABOUT);
  // Each menu refreshes its enabled states just before it opens.
  for (QMenu* menu : {file, project, help})
    connect(menu, &QMenu::aboutToShow, this, &CLuventoEditPrjMgrFrameWnd::UpdateCommands);
}

QAction* CLuventoEditPrjMgrFrameWnd::AddCommand(QMenu* menu, const QString& text, unsigned id) {
  QAction* action = menu->addAction(text);
  action->setData(id);
  connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  // One action per id; a repeated id would replace the earlier entry.
  commands_[id] = action;
  return action;
}

QAction* CLuventoEditPrjMgrFrameWnd::GetCommand(unsigned id) const {
  auto it = commands_.find(id);
  return it == commands_.end() ? nullptr : it->second;
}

bool CLuventoEditPrjMgrFrameWnd::IsFrameCommand(unsigned id) const {
  // These three commands stay enabled whatever the document says.
  return id == ID_PRJMGR_EXIT || id == ID_HELP_INDEX || id == ID_APP_ABOUT;
}

void CLuventoEditPrjMgrFrameWnd::UpdateCommands() {
  for (auto& [id, action] : commands_) action->setEnabled(IsFrameCommand(id) || doc_->IsCommandEnabled(id));
}

void CLuventoEditPrjMgrFrameWnd::RunCommand(unsigned id) {
  switch (id) {
    // Exit, Help and Version return early; only document commands reach the refresh below.
    case ID_PRJMGR_EXIT: close(); return;
    case ID_HELP_INDEX:
      if (surroundings_.showHelp) surroundings_.showHelp();
      return;
    case ID_APP_ABOUT:
      if (surroundings_.showAbout) surroundings_.showAbout();
      return;
    default: doc_->OnCommand(id);  // refuses a command whose rule does not hold
  }
  UpdateCommands();
}

void CLuventoEditPrjMgrFrameWnd::OnUpdate(ISubject*, IMessage* message) {
  const auto* info = CLuventoEditPrjMgrUpdateInfo::From(message);
  // Only a project-list change is acted on; any other message, or one that is not update info, is
  // ignored.
  if (!info || info->GetKind() != CLuventoEditPrjMgrUpdateInfo::kProjectListChanged) return;
  // Queued, so the reload runs after the document's notification has returned and not inside it.
  QMetaObject::invokeMethod(this, &CLuventoEditPrjMgrFrameWnd::ReloadProjects, Qt::QueuedConnection);
}

void CLuventoEditPrjMgrFrameWnd::ReloadProjects() {
  doc_->LoadProjects();
  list_->Rebuild();
  // Set only after an accepted New dialog: every project absent before is selected, and the set is
  // cleared so this happens once.
  if (projectsBeforeNew_) {
    for (const auto& [gid, record] : doc_->GetProjects())
      if (!projectsBeforeNew_->count(gid)) list_->SelectProject(gid);
    projectsBeforeNew_.reset();
  }
  UpdateCommands();
}

// --- Placement -----------------------------------------------------------------------

namespace {
// After the ten numbers: 100 (kept for its place, ignored on reading), then the height of
// the project list in pixels.
constexpr const char* kPlacementSection = "ProjectManagerPlacement";
constexpr const char* kPlacementValue = "Position";
// Two extra numbers after the placement; index 1 holds the list height.
constexpr std::size_t kPlacementExtra = 2;
constexpr long kPlacementKept = 100;
constexpr std::size_t kListHeight = 1;
}  // namespace

void CLuventoEditPrjMgrFrameWnd::RestorePlacement() {
  // No settings store, or text that does not parse, gives no placement, and the window is then
  // centred on the main window.
  const auto placement =
      surroundings_.userSettings
          ? CWindowPlacement::Parse(surroundings_.userSettings->ReadText(kPlacementSection, kPlacementValue, ""),
                                    kPlacementExtra)
          : std::nullopt;
  if (!placement) {
    CentreOn(*this, surroundings_.mainWindow);
    return;
  }
  ApplyNormalRect(*this, *placement);
  maximised_ = placement->showCmd == CWindowPlacement::kShowMaximized;
  // Kept for showEvent, because before it is shown the splitter lacks its real height.
  pendingListHeight_ = static_cast<int>(placement->extra[kListHeight]);
  // The record pane gets at least 1 px: a 450 px window with a 500 px list gives sizes {500, 1}.
  const int rest = std::max(1, height() - pendingListHeight_);
  splitter_->setSizes({pendingListHeight_, rest});
}

void CLuventoEditPrjMgrFrameWnd::WritePlacement() {
  if (!surroundings_.userSettings) return;
  CWindowPlacement p = PlacementOf(*this);
  // Once shown, the splitter's first pane is read; before that, or when it has no first size, the
  // pending height is stored.
  const long listHeight = shown_ && splitter_ ? splitter_->sizes().value(0, pendingListHeight_) : pendingListHeight_;
  p.extra = {kPlacementKept, listHeight};
  surroundings_.userSettings->WriteText(kPlacementSection, kPlacementValue, p.Format());
}

void CLuventoEditPrjMgrFrameWnd::ShowPlaced() {
  // A placement saved while maximised is shown maximised.
  if (maximised_)
    showMaximized();
  else
    show();
}

void CLuventoEditPrjMgrFrameWnd::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show applies the stored height.
  if (shown_) return;
  shown_ = true;
  // Only now has the splitter the height to give the list what the placement says.
  QList<int> sizes = splitter_->sizes();
  int total = sizes.value(0) + sizes.value(1);
  // Splitter sizes of 150 and 250 with a stored 120 become {120, 280}; a stored height that is not
  // below the total is left unapplied.
  if (total > pendingListHeight_) splitter_->setSizes({pendingListHeight_, total - pendingListHeight_});
}

// --- Closing -------------------------------------------------------------------------

void CLuventoEditPrjMgrFrameWnd::StopObserving() {
  if (!observing_) return;
  doc_->RemoveObserver(this);
  observing_ = false;
}

void CLuventoEditPrjMgrFrameWnd::closeEvent(QCloseEvent* event) {
  // Also stops the timer, so enabled states are no longer asked of the document after closing.
  StopObserving();
  WritePlacement();
  commandTimer_->stop();
  QMainWindow::closeEvent(event);
}

// close runs closeEvent, and WA_DeleteOnClose then deletes the window.
void CLuventoEditPrjMgrFrameWnd::CloseOrganizer() { close(); }

// --- What the document asks ------------------------------------------------------------

int CLuventoEditPrjMgrFrameWnd::ShowMessageBox(const std::string& text, BoxKind kind) {
  // Over the dialog that asked, when one is up.
  QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
  const QString title = windowTitle();
  // A yes/no question returns kYes or kNo; any other kind shows a warning and returns kOk.
  if (kind == BoxKind::YesNoQuestion)
    return CKelMessageBox::Question(owner, title, QString::fromStdString(text)) == QMessageBox::Yes ? kYes : kNo;
  CKelMessageBox::Warning(owner, title, QString::fromStdString(text));
  return kOk;
}

bool CLuventoEditPrjMgrFrameWnd::RunNewProjectDialog(const CreateProjectFn& create) {
  // The project the dialog makes is the one the list did not hold before: it is selected
  // once the list is read again, so that Open and Rename act on it.
  std::set<GUID> before;
  for (const auto& [gid, record] : doc_->GetProjects()) before.insert(gid);
  CLuventoEditPrjMgrDlgPrjProcessNew dialog(create, this);
  const bool created = dialog.exec() == QDialog::Accepted;
  // The earlier project set is kept only when the dialog was accepted; cancelling leaves no
  // selection pending.
  if (created) projectsBeforeNew_ = std::move(before);
  return created;
}

bool CLuventoEditPrjMgrFrameWnd::RunRenameDialog(CLuventoEditPrjMgrRenameTask& task) {
  CLuventoEditPrjMgrDlgPrjRename dialog(task, this);
  // Accepted only when the task committed the name, since the dialog closes only then.
  return dialog.exec() == QDialog::Accepted;
}

void CLuventoEditPrjMgrFrameWnd::SetWaitCursor(bool on) {
  // Qt's override cursors stack, so each call with true needs one matching call with false.
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}
