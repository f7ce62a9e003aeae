/*
 * Keeps the left-pane tree in step with the document. Rebuild makes the project node and one node
 * per installation, plus a Groups node when a group service is set and a project is open. OnUpdate
 * rebuilds on whole-document messages and refreshes swatches and group states when a data point
 * changes. Selection changes reach the nodes as OnDeselected then OnSelected, and rebuilding_
 * silences them while nodes are remade. The mouse and key overrides keep one node selected, open
 * menus only on the selected node's label, and route Delete to a group node or to the
 * delete-installation command.
 */
#include "ui/shell/GroupTreeView.h"

#include "app/LuventoGroupService.h"
#include "ui/shell/GroupTreeNodeGroup.h"
#include "ui/shell/GroupTreeNodeGroups.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionViewItem>

#include <algorithm>

#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoEditAppModel.h"
#include "app/UpdateMessage.h"
#include "model/ModelGenerations.h"
#include "support/TraceSink.h"
#include "ui/common/KelContextMenuKey.h"
#include "ui/shell/GroupTreeNameDelegate.h"
#include "ui/shell/GroupTreeNodeMainGroup.h"
#include "ui/shell/GroupTreeNodeProject.h"
#include "ui/shell/LuventoEditArtwork.h"
#include "ui/shell/MainFrame.h"

CGroupTreeView::CGroupTreeView(CMainFrame& frame, CKelLuventoEditorDoc& doc, CLuventoEditAppModel& app, QWidget* parent)
    : QTreeWidget(parent), frame_(frame), doc_(doc), app_(app) {
  setObjectName(QStringLiteral("GroupTree"));
  setColumnCount(1);
  setHeaderHidden(true);
  setRootIsDecorated(true);  // buttons and lines at the root
  setItemsExpandable(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setIconSize(QSize(16, 16));
  setContextMenuPolicy(Qt::DefaultContextMenu);
  // The delegate owns the in-place name editor. The edit override below decides which nodes may
  // reach it.
  setItemDelegate(new CGroupTreeNameDelegate(this));
  // The selection stays visible while another pane has the focus.
  QPalette p = palette();
  // The inactive highlight colours are copied from the active ones, so a selected row looks the
  // same with or without focus.
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(p);
  // Every reaction to a selection change goes through this one slot.
  connect(this, &QTreeWidget::currentItemChanged, this, &CGroupTreeView::OnCurrentItemChanged);
  // Registration comes last, so an update from the document never reaches a half-built view.
  doc_.AddObserver(this);
}

// The view leaves the document first, so no update arrives while the nodes are being destroyed.
CGroupTreeView::~CGroupTreeView() {
  doc_.RemoveObserver(this);
  // The nodes go without any reaction.
  rebuilding_ = true;
  blockSignals(true);
  clear();
}

const std::vector<QPixmap>& CGroupTreeView::Images() {
  // The images are built once, on the first call, and shared by every view for the program's life.
  static const std::vector<QPixmap> images = CLuventoEditArtwork::TreeImages();
  return images;
}

bool CGroupTreeView::MayEdit() const { return app_.GetMayEdit(); }

CGroupTreeNode* CGroupTreeView::Node(QTreeWidgetItem* item) {
  // Only items made with CGroupTreeNode::kItemType are cast; any other item, and null, give null.
  return item && item->type() == CGroupTreeNode::kItemType ? static_cast<CGroupTreeNode*>(item) : nullptr;
}

CGroupTreeNodeProject* CGroupTreeView::ProjectNode() const {
  // The project node is always the first top-level item after Rebuild. The dynamic_cast gives null
  // when the tree is empty or holds something else.
  return topLevelItemCount() > 0 ? dynamic_cast<CGroupTreeNodeProject*>(topLevelItem(0)) : nullptr;
}

CGroupTreeNode* CGroupTreeView::SelectedNode() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? nullptr : Node(selected.front());
}

// This is a linear search over the project node's direct children, and only
// CGroupTreeNodeMainGroup children are compared. Group nodes sit a level lower and are never
// matched.
CGroupTreeNode* CGroupTreeView::InstallationNode(const GUID& installation) const {
  CGroupTreeNodeProject* project = ProjectNode();
  if (!project) return nullptr;
  for (int i = 0; i < project->childCount(); ++i)
    if (auto* node = dynamic_cast<CGroupTreeNodeMainGroup*>(project->child(i));
        node && node->GetInstallationGid() == installation)
      return node;
  return nullptr;
}

GUID CGroupTreeView::GetSelectedInstallation() const {
  // The Groups node, a group node and the project node all fail the cast and give GUID_NULL.
  if (auto* node = dynamic_cast<CGroupTreeNodeMainGroup*>(SelectedNode())) return node->GetInstallationGid();
  return GUID_NULL;
}

void CGroupTreeView::RedrawGroupTree() {
  // The iterator visits every item at every depth, so group nodes are refreshed as well.
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    if (CGroupTreeNode* node = Node(*it)) node->Refresh();
  viewport()->update();
}

void CGroupTreeView::FollowAvailability() {
  // A generation equal to the one last seen (0 before the first look) skips the redraw, so calling
  // this often costs one comparison.
  const std::uint64_t links = LinkGeneration();
  if (links == seenLinks_) return;
  seenLinks_ = links;
  RedrawGroupTree();
}

void CGroupTreeView::Rebuild() {
  // Painting stays off while the tree is emptied and refilled, so the half-built tree never shows.
  setUpdatesEnabled(false);
  // This set-up order matters: with rebuilding_ set, clear and setCurrentItem run no node
  // reactions.
  rebuilding_ = true;
  clear();
  auto* project = new CGroupTreeNodeProject(*this);
  project->InsertBelow(nullptr);
  CLuventoInstallationMgr& installations = doc_.GetInstallations();
  // Installation nodes follow the manager's index order. A null entry gets no node.
  for (int i = 0; i < installations.GetCount(); ++i)
    if (const CLuventoInstallation* installation = installations.GetAt(i))
      (new CGroupTreeNodeMainGroup(*this, installation->GetGid()))->InsertBelow(project);
  // The Groups node is made only when a group service is set and a project is open. Follow runs
  // before the group nodes are filled from the service's book.
  if (groups_ && doc_.HasProject()) {
    groups_->Follow();
    (new CGroupTreeNodeGroups(*this))->InsertBelow(project);
    RebuildGroups();
  }
  setCurrentItem(project);
  rebuilding_ = false;
  setUpdatesEnabled(true);
  // The selection reaction that setCurrentItem skipped runs here, after rebuilding_ is cleared and
  // painting is back on. A throwing observer is traced, and the expansion below still happens.
  try {
    project->OnSelected();
  } catch (...) {
    // A view's failure does not stop the tree.
    KelUtil::TraceCaughtException("Group tree: selecting the project");
  }
  project->setExpanded(true);
  // Every direct child is expanded, the Groups node included.
  for (int i = 0; i < project->childCount(); ++i) project->child(i)->setExpanded(true);
}

CGroupTreeNodeGroups* CGroupTreeView::GroupsNode() const {
  CGroupTreeNodeProject* project = ProjectNode();
  if (!project) return nullptr;
  // The search runs from the last child, because Rebuild inserts the Groups node after all
  // installation nodes.
  for (int i = project->childCount() - 1; i >= 0; --i)
    if (auto* node = dynamic_cast<CGroupTreeNodeGroups*>(project->child(i))) return node;
  return nullptr;
}

CGroupTreeNode* CGroupTreeView::GroupNode(const GUID& group) const {
  CGroupTreeNodeGroups* parent = GroupsNode();
  if (!parent) return nullptr;
  for (int i = 0; i < parent->childCount(); ++i)
    if (auto* node = dynamic_cast<CGroupTreeNodeGroup*>(parent->child(i)); node && node->GetGroupGid() == group)
      return node;
  return nullptr;
}

void CGroupTreeView::RebuildGroups() {
  CGroupTreeNodeGroups* parent = GroupsNode();
  if (!parent || !groups_) return;
  // The selection moves to the Groups node first when one of its children had it.
  for (int i = 0; i < parent->childCount(); ++i)
    if (parent->child(i) == currentItem()) setCurrentItem(parent);
  while (parent->childCount() > 0) delete parent->child(0);
  for (const CLuventoGroup& group : groups_->Book().Groups().All())
    (new CGroupTreeNodeGroup(*this, group.gid))->InsertBelow(parent);
  parent->setExpanded(true);
}

void CGroupTreeView::DeleteNode(CGroupTreeNode* node) {
  if (!node) return;
  // The item above gets the selection before deletion, so the selection reactions run while the
  // node is still alive. The project node has nothing above it, so there it is deleted with no
  // change made here.
  if (node->isSelected() || currentItem() == node)
    if (QTreeWidgetItem* above = itemAbove(node)) setCurrentItem(above);
  delete node;
  viewport()->update();
}

void CGroupTreeView::OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  // During Rebuild and in the destructor, selection changes run no reactions.
  if (rebuilding_) return;
  // The old node is told it was left before the new one is told it was selected. Each call has its
  // own catch, so one failing reaction does not skip the other.
  if (CGroupTreeNode* old = Node(previous)) {
    try {
      old->OnDeselected();
    } catch (...) {
      KelUtil::TraceCaughtException("Group tree: leaving a node");
    }
  }
  if (CGroupTreeNode* now = Node(current)) {
    try {
      now->OnSelected();
    } catch (...) {
      KelUtil::TraceCaughtException("Group tree: selecting a node");
    }
  }
}

void CGroupTreeView::OnUpdate(ISubject*, IMessage* message) {
  // QueryGuid is the type check. Any message that is not a CUpdateMessage is ignored.
  auto* update = static_cast<CUpdateMessage*>(message ? message->QueryGuid(CUpdateMessage::CLSID) : nullptr);
  if (!update) return;
  if (update->GetType() == CUpdateMessage::kEverythingChanged || update->GetType() == CUpdateMessage::kAfterRebuild)
    Rebuild();
  else if (update->GetType() == CUpdateMessage::kDataPointChanged) {
    // Only the installation named by the first GUID is refreshed. Every group node is refreshed
    // too, whichever installation changed.
    if (CGroupTreeNode* node = InstallationNode(update->GetFirstGuid())) node->Refresh();  // its swatch
    // The groups' states follow their members.
    if (CGroupTreeNodeGroups* groups = GroupsNode())
      for (int i = 0; i < groups->childCount(); ++i)
        if (CGroupTreeNode* node = Node(groups->child(i))) node->Refresh();
  }
}

bool CGroupTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // Edits started in code pass NoEditTriggers and skip the check. A click or key edit needs the
  // node's GetEditText to succeed: the project node returns false, so F2 on it does nothing.
  if (trigger != QAbstractItemView::NoEditTriggers) {
    CGroupTreeNode* node = Node(itemFromIndex(index));
    if (!node || !node->GetEditText(nullptr)) return false;
  }
  return QTreeWidget::edit(index, trigger, event);
}

QRect CGroupTreeView::LabelRect(const CGroupTreeNode* node) const {
  if (!node) return {};
  const QModelIndex index = indexFromItem(node);
  // The option is filled the way the item delegate would fill it, so the style returns the same
  // text rectangle it paints.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  option.index = index;
  option.text = node->text(0);
  option.icon = node->icon(0);
  option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
  QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
  // The label is as wide as its text, not as the row.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  // The text rectangle spans the rest of the row, so it is narrowed to the text's advance plus a
  // margin on each side. With a margin of m, text 60 px wide in a 200 px row gives 60 + 2m.
  text.setWidth(std::min(text.width(), option.fontMetrics.horizontalAdvance(option.text) + 2 * margin));
  return text;
}

int CGroupTreeView::NamesWidth() const {
  const int scrollBar = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
  // A little air after the longest label, as the tree leaves before its text.
  constexpr int kAir = 8;
  // sizeHintForColumn gives -1 on an empty tree, so it is clamped to 0. A hint of 120, a frame of
  // 1 and no scroll bar give 120 + 2 + 0 + 8 = 130.
  return std::max(0, sizeHintForColumn(0)) + 2 * frameWidth() + scrollBar + kAir;
}

// A node stays selected while the project is open: the grid and the installation
// commands follow the selected node, so a click on empty space or a Ctrl+click on the
// selected node must not leave the tree without one.
QItemSelectionModel::SelectionFlags CGroupTreeView::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
  // A click on empty space has an invalid index and changes nothing, so the current selection
  // stays.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  const QItemSelectionModel::SelectionFlags command = QTreeWidget::selectionCommand(index, event);
  // A plain Deselect, such as Ctrl+click on the selected row, is refused. A Deselect that comes
  // with Clear is part of selecting another row and passes.
  if (command.testFlag(QItemSelectionModel::Deselect) && !command.testFlag(QItemSelectionModel::Clear))
    return QItemSelectionModel::NoUpdate;
  return command;
}

void CGroupTreeView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTreeWidget::mousePressEvent(event);
    return;
  }
  // A right click selects nothing: it opens the menu of the selected node only, and only
  // on its label.
  event->accept();
  CGroupTreeNode* node = Node(itemAt(event->position().toPoint()));
  // The menu opens only when the click is on the selected node's label. A right click beside the
  // text or on another row does nothing.
  if (!node || node != SelectedNode() || !LabelRect(node).contains(event->position().toPoint())) return;
  try {
    node->OnContextMenu(event->globalPosition().toPoint());
  } catch (...) {
    KelUtil::TraceCaughtException("Group tree: context menu");
  }
}

void CGroupTreeView::mouseReleaseEvent(QMouseEvent* event) {
  // The matching release is swallowed too, so the base class gets no half of a right click.
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QTreeWidget::mouseReleaseEvent(event);
}

void CGroupTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A right double click would otherwise reach the base class and start editing or expanding.
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QTreeWidget::mouseDoubleClickEvent(event);
}

// Accepting the event keeps it from reaching the parent widget, which would open a second menu.
void CGroupTreeView::contextMenuEvent(QContextMenuEvent* event) {
  // Clicks were handled on the press, the keys on theirs.
  event->accept();
}

void CGroupTreeView::OpenContextMenuFromKeyboard() {
  CGroupTreeNode* node = SelectedNode();
  if (!node) return;
  // The node is scrolled into view first, so its label rectangle lies inside the viewport. The
  // menu then opens at the label's bottom-left corner in screen coordinates.
  scrollToItem(node);
  try {
    node->OnContextMenu(viewport()->mapToGlobal(LabelRect(node).bottomLeft()));
  } catch (...) {
    KelUtil::TraceCaughtException("Group tree: context menu");
  }
}

void CGroupTreeView::keyPressEvent(QKeyEvent* event) {
  // While a name is being edited, both keys go to the editor.
  if (CKelContextMenuKey::Opens(*event) && state() != QAbstractItemView::EditingState) {
    event->accept();
    OpenContextMenuFromKeyboard();
    return;
  }
  if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
    event->accept();
    // A group node deletes itself, and the Groups node ignores Delete. Any other selected node,
    // the project node included, posts the delete-installation command when a project is open.
    if (auto* group = dynamic_cast<CGroupTreeNodeGroup*>(SelectedNode())) {
      group->Delete();
      return;
    }
    if (dynamic_cast<CGroupTreeNodeGroups*>(SelectedNode())) return;
    if (SelectedNode() && doc_.HasProject()) frame_.PostCommand(ID_LUVENTO_DELETE_INSTALLATION);
    return;
  }
  QTreeWidget::keyPressEvent(event);
}
