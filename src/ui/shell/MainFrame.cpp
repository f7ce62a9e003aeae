#include "ui/shell/MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTimer>

#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoEditAppModel.h"
#include "messages/KelLuventoEditorMsgCommands.h"
#include "messages/KelLuventoEditorMsgListBar.h"
#include "messages/LuventoMessageOutput.h"
#include "ui/shell/GroupTreeView.h"

CMainFrame::CMainFrame(CKelLuventoEditorDoc& doc, CLuventoEditAppModel& app, CRegistryAccess& userStore,
                       CKelUtilAuthPort* loginPort, CLuventoMessageOutput* messages, QWidget* parent)
    : QMainWindow(parent), doc_(doc), app_(app), userStore_(userStore), loginPort_(loginPort), messages_(messages) {
  splitter_ = new QSplitter(this);
  tree_ = new CGroupTreeView(*this, doc_, app_, splitter_);
  startView_ = rightPane_ = new QWidget(splitter_);
  setCentralWidget(splitter_);
  bar_ = new CKelLuventoEditorMsgListBar(&userStore_, this);
  addDockWidget(Qt::BottomDockWidgetArea, bar_);
  msgCommands_ = new CKelLuventoEditorMsgCommands(*bar_, &userStore_, messages_, this);
  if (messages_) messages_->SetLists(bar_);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &CMainFrame::Tick);
  app_.AddObserver(this);
}

CMainFrame::~CMainFrame() {
  app_.RemoveObserver(this);
  if (messages_) messages_->SetLists(nullptr);
}

void CMainFrame::ShowFrame(int) { show(); }
bool CMainFrame::IsStartViewShown() const { return rightPane_ == startView_; }
void CMainFrame::ReplaceRightPane(QWidget*) {}
void CMainFrame::ShowInstallationPane(const GUID&) {}
GUID CMainFrame::GetSelectedInstallation() const { return tree_->GetSelectedInstallation(); }
void CMainFrame::RedrawGroupTree() { tree_->RedrawGroupTree(); }
void CMainFrame::AddSystemMessage(const std::string& text, std::uint32_t colour) { bar_->AddSystemMessage(text, colour); }
void CMainFrame::AddLuventoMessage(const std::string& text, std::uint32_t colour) {
  bar_->AddLuventoMessage(text, colour);
}
QAction* CMainFrame::Action(unsigned id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}
bool CMainFrame::IsCommandEnabled(unsigned id) const { return doc_.IsCommandEnabled(id); }
bool CMainFrame::ExecuteCommand(unsigned id) { return doc_.OnCommand(id) == S_OK; }
void CMainFrame::PostCommand(unsigned id) {
  QTimer::singleShot(0, this, [this, id] { ExecuteCommand(id); });
}
void CMainFrame::UpdateCommandUI() {}
QMenu* CMainFrame::ContextMenu(const QString&) const { return nullptr; }
void CMainFrame::ShowContextMenu(const QString&, const QPoint&) {}
void CMainFrame::Tick() {
  doc_.Tick();
  app_.DeliverStationPackets();
}
void CMainFrame::StartTimer(int intervalMs) {
  timer_->stop();
  if (intervalMs > 0) timer_->start(intervalMs);
}
bool CMainFrame::IsTimerActive() const { return timer_->isActive(); }
QString CMainFrame::UserPaneText() const { return {}; }
std::optional<CMainFrame::Placement> CMainFrame::ParsePlacement(const std::string&) { return std::nullopt; }
std::string CMainFrame::FormatPlacement(const Placement&) { return {}; }
CMainFrame::Placement CMainFrame::CurrentPlacement() const { return {}; }
void CMainFrame::OnUpdate(ISubject*, IMessage*) {}
void CMainFrame::closeEvent(QCloseEvent* event) {
  event->accept();
  emit FrameClosed();
}
