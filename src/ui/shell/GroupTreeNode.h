#pragma once
// A node of the group tree: the tree item itself, asked for its text and images when
// they are drawn, and told when it is selected, deselected, renamed or right-clicked.
// The view owns its nodes through the tree; deleting the item deletes the node.
#include <QTreeWidgetItem>

class CGroupTreeView;

class CGroupTreeNode : public QTreeWidgetItem {
 public:
  static constexpr int kItemType = QTreeWidgetItem::UserType + 16;

  explicit CGroupTreeNode(CGroupTreeView& view);
  ~CGroupTreeNode() override = default;
  CGroupTreeNode(const CGroupTreeNode&) = delete;
  CGroupTreeNode& operator=(const CGroupTreeNode&) = delete;

  // In the order of the node's operations.
  // Below the parent item; at the root without one.
  virtual void InsertBelow(QTreeWidgetItem* parent);
  // The text and the image indices (normal and selected) of the view's image list.
  virtual void GetDisplayInfo(QString* text, int* image, int* selectedImage) const = 0;
  // The edited label's text; never called with an empty text.
  virtual void Rename(const QString& text);
  // The text the label editor starts with; false refuses the editing.
  virtual bool GetEditText(QString* text) const;
  virtual void OnSelected() {}
  virtual void OnDeselected() {}
  // A right click on this (selected) node at the screen point.
  virtual void OnContextMenu(const QPoint& globalPos);
  virtual void OnRebuildRequest() {}

  CGroupTreeView& View() const { return view_; }
  // Has the view ask for the text and images again.
  void Refresh() { emitDataChanged(); }

  QVariant data(int column, int role) const override;
  // The end of a label edit: an empty text changes nothing.
  void setData(int column, int role, const QVariant& value) override;

 private:
  CGroupTreeView& view_;
};
