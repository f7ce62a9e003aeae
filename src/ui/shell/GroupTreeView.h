#pragma once
// The left pane of the main window: the open project's node with one node per
// installation below it, in the installation manager's order. An observer of the main
// document: it rebuilds itself when the document says everything changed.
#include <QTreeWidget>

#include <vector>

#include "app/CommandIds.h"
#include "app/MvcObserver.h"
#include "platform/Guid.h"

class QPixmap;
class CGroupTreeNode;
class CGroupTreeNodeProject;
class CGroupTreeNodeGroups;
class CLuventoGroupService;
class CKelLuventoEditorDoc;
class CLuventoEditAppModel;
class CMainFrame;

class CGroupTreeView final : public QTreeWidget, public CMvcObserver {
  Q_OBJECT

 public:
  // Image indices of the tree's image list.
  enum Image { kProject = 0, kProjectSelected = 1, kInstallation = 2, kInstallationSelected = 3 };

  // Registers with the document at once and leaves it when destroyed.
  CGroupTreeView(CMainFrame& frame, CKelLuventoEditorDoc& doc, CLuventoEditAppModel& app, QWidget* parent = nullptr);
  ~CGroupTreeView() override;

  CMainFrame& Frame() const { return frame_; }
  CKelLuventoEditorDoc& Document() const { return doc_; }
  bool MayEdit() const;

  // The installation of the selected node; null when the project node or nothing is.
  GUID GetSelectedInstallation() const;
  // Every node's text and images are asked for again.
  void RedrawGroupTree();
  // Redraws the nodes when an installation was connected, disconnected, or its box
  // stopped or started answering since the last look (each node shows its availability).
  void FollowAvailability();
  // All nodes anew; the project node selected (its reaction runs) and expanded.
  void Rebuild();

  // The open project's groups, shown below its installations in a "Groups" node; without
  // them the tree has no such node.
  void SetGroups(CLuventoGroupService* groups) { groups_ = groups; }
  CLuventoGroupService* Groups() const { return groups_; }
  // The group nodes anew (after a group was added, renamed or removed).
  void RebuildGroups();
  CGroupTreeNodeGroups* GroupsNode() const;
  // The node of the group; null when there is none.
  CGroupTreeNode* GroupNode(const GUID& group) const;

  CGroupTreeNodeProject* ProjectNode() const;
  CGroupTreeNode* SelectedNode() const;
  // The node of the installation; null when there is none.
  CGroupTreeNode* InstallationNode(const GUID& installation) const;
  // Removes one node; when it is the selected one, the node above it is selected first.
  void DeleteNode(CGroupTreeNode* node);
  // The pane width that shows every node's label whole.
  int NamesWidth() const;
  // Where the node's label is drawn, in viewport coordinates.
  QRect LabelRect(const CGroupTreeNode* node) const;

  // The shared image list (bitmaps 131 to 138 in this order); 16 x 16.
  static const std::vector<QPixmap>& Images();

  void OnUpdate(ISubject* subject, IMessage* message) override;

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Shift+F10 and the Menu key: the selected node's menu below its label.
  void OpenContextMenuFromKeyboard();
  void OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  static CGroupTreeNode* Node(QTreeWidgetItem* item);

  CMainFrame& frame_;
  CKelLuventoEditorDoc& doc_;
  CLuventoEditAppModel& app_;
  // Set while the nodes are made anew: selection changes then run no reactions.
  bool rebuilding_ = false;
  CLuventoGroupService* groups_ = nullptr;
  std::uint64_t seenLinks_ = 0;
};
