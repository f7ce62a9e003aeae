/*
 * Builds the dock widget that holds a bottom-tabbed window with two message lists, the Luvento
 * list and the System list, and forwards each kind of message to its own list. Closing by the
 * bar's own button is caught and turned into CloseRequested, so the window's owner decides whether
 * to hide it. sizeHint sizes the bar from the Luvento list's row height, and IsBarVisible judges
 * visibility against the bar's top-level window.
 */
#include "ui/messages/KelLuventoEditorMsgListBar.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include "resources/StringTable.h"
#include "ui/messages/KelLuventoEditorMsgListCtrl.h"

namespace {

// Turns a string-table id into a QString for titles and tab labels.
QString Text(unsigned id) { return QString::fromStdString(LoadResourceString(id)); }

}  // namespace

CKelLuventoEditorMsgListBar::CKelLuventoEditorMsgListBar(CRegistryAccess* userStore, QWidget* parent,
                                                         const IClock& clock)
    : QDockWidget(Text(IDS_MSG_BAR_TITLE), parent),
      tabs_(new QTabWidget(this)),
      luvento_(new CKelLuventoEditorMsgListCtrl(kLuventoListId, userStore, tabs_, clock)),
      system_(new CKelLuventoEditorMsgListCtrl(kSystemListId, userStore, tabs_, clock)) {
  // The frame saves and restores the docking state under this name.
  setObjectName("MsgBar");
  // Marks the dock with the show-list command id.
  setProperty("controlId", ID_VIEW_MESSAGE_LIST);
  setAllowedAreas(Qt::AllDockWidgetAreas);
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

  tabs_->setDocumentMode(true);  // the flat frame of the tab window
  tabs_->setTabPosition(QTabWidget::South);
  // The Luvento list keeps up to 5000 rows plus one, in blue by default; the System list keeps 10
  // plus one, in black.
  luvento_->Setup(5000, RGB(0, 0, 255));
  system_->Setup(10, RGB(0, 0, 0));
  tabs_->addTab(luvento_, Text(IDS_MSG_TAB_LUVENTO));
  tabs_->addTab(system_, Text(IDS_MSG_TAB_SYSTEM));
  setWidget(tabs_);
}

void CKelLuventoEditorMsgListBar::AddLuventoMessage(const std::string& text, COLORREF colour) {
  luvento_->AddMessage(text, colour);
}

void CKelLuventoEditorMsgListBar::AddSystemMessage(const std::string& text, COLORREF colour) {
  system_->AddMessage(text, colour);
}

QSize CKelLuventoEditorMsgListBar::sizeHint() const {
  const CKelLuventoEditorMsgListCtrl& list = *luvento_;
  // With rows 20 px high, a header 24 px high and a 1 px frame, this is 6 * 20 + 24 + 2 = 146 px.
  const int lines = kShownLines * list.verticalHeader()->defaultSectionSize() +
                    list.horizontalHeader()->sizeHint().height() + 2 * list.frameWidth();
  const int title =
      fontMetrics().height() + 2 * style()->pixelMetric(QStyle::PM_DockWidgetTitleMargin, nullptr, this) + 6;
  // The width is a fixed 400; the height adds the tab bar and a title estimate made of font
  // height, two title margins and 6 px.
  return {400, lines + tabs_->tabBar()->sizeHint().height() + title};
}

CKelLuventoEditorMsgListCtrl* CKelLuventoEditorMsgListBar::ActiveList() const {
  return qobject_cast<CKelLuventoEditorMsgListCtrl*>(tabs_->currentWidget());
}

void CKelLuventoEditorMsgListBar::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the dock from hiding itself; the signal's receiver hides it instead.
  event->ignore();
  emit CloseRequested();
}

bool CKelLuventoEditorMsgListBar::IsBarVisible() const {
  // A floating bar that is its own window counts only when it is itself visible.
  const QWidget* top = window();
  // Docked, the bar counts as shown when it would appear with its frame, even before the
  // frame itself is on the screen.
  return top == this ? isVisible() : isVisibleTo(top);
}
