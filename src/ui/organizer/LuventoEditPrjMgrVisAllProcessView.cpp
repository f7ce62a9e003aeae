/*
 * Shows the document's projects as a sorted icon grid and reports the current row back to the
 * document as the selected project. Rebuild fills the rows from the document's map while signals
 * are blocked, then selects the first row and passes it once to OnCurrentChanged. Hovering,
 * selection changes, double clicks and Enter flow through signals either to the document or to
 * openRequested. The view registers with the document when it is built and removes itself when it
 * is destroyed.
 */
#include "ui/organizer/LuventoEditPrjMgrVisAllProcessView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>

#include "organizer/LuventoEditPrjMgrDoc.h"
#include "ui/organizer/LuventoEditPrjMgrVisAllProcessViewPrjItem.h"

CLuventoEditPrjMgrVisAllProcessView::CLuventoEditPrjMgrVisAllProcessView(CLuventoEditPrjMgrDoc& doc, QWidget* parent)
    : QListWidget(parent), doc_(doc) {
  // Large icons arranged by the view, rows in name order.
  setViewMode(QListView::IconMode);
  setIconSize(QSize(32, 32));
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setWrapping(true);
  setWordWrap(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(true);
  // Hover selection: the row under the resting pointer becomes the selected one.
  setMouseTracking(true);
  // Hovering sets the current row, which fires currentItemChanged and so changes the document's
  // selected project, not only the highlight.
  connect(this, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { setCurrentItem(item); });
  connect(this, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* current, QListWidgetItem*) { OnCurrentChanged(current); });
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { emit openRequested(); });
  doc_.AddObserver(this);
}

CLuventoEditPrjMgrVisAllProcessView::~CLuventoEditPrjMgrVisAllProcessView() { doc_.RemoveObserver(this); }

QIcon CLuventoEditPrjMgrVisAllProcessView::ProjectIcon() {
  return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
}

void CLuventoEditPrjMgrVisAllProcessView::Rebuild() {
  {
    // The rows change many times on the way; the document hears of the result once.
    QSignalBlocker quiet(this);
    // Clearing and setCurrentRow would each fire currentItemChanged; the blocker keeps those
    // intermediate rows away from the document.
    clear();
    const QIcon icon = ProjectIcon();
    for (const auto& [gid, record] : doc_.GetProjects())
      addItem(new CLuventoEditPrjMgrVisAllProcessViewPrjItem(gid, record, icon));
    // Sorting uses the row type's operator<, so the order is by name without regard to case.
    sortItems(Qt::AscendingOrder);
    if (count() > 0) setCurrentRow(0);
  }
  if (count() > 0) setFocus();
  // Runs outside the blocker, so the document hears exactly once; with no rows, currentItem is
  // null and GUID_NULL is selected.
  OnCurrentChanged(currentItem());
}

CLuventoEditPrjMgrVisAllProcessViewPrjItem* CLuventoEditPrjMgrVisAllProcessView::Row(int index) const {
  // The static_cast holds because Rebuild adds only rows of this type.
  return static_cast<CLuventoEditPrjMgrVisAllProcessViewPrjItem*>(item(index));
}

bool CLuventoEditPrjMgrVisAllProcessView::SelectProject(const GUID& project) {
  for (int i = 0; i < count(); ++i) {
    if (Row(i)->GetProject() != project) continue;
    setCurrentRow(i);
    scrollToItem(item(i));
    return true;
  }
  return false;
}

void CLuventoEditPrjMgrVisAllProcessView::OnCurrentChanged(QListWidgetItem* current) {
  auto* row = static_cast<CLuventoEditPrjMgrVisAllProcessViewPrjItem*>(current);
  // A null current item, as in an empty list, selects GUID_NULL.
  doc_.SelectProject(row ? row->GetProject() : GUID_NULL, this);
}

void CLuventoEditPrjMgrVisAllProcessView::keyPressEvent(QKeyEvent* event) {
  // Return and Enter are consumed here and never reach the base class's key handling.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit openRequested();
    return;
  }
  QListWidget::keyPressEvent(event);
}
