#pragma once
// The "Groups" node below the project's installations: holds a node per group of the
// open project; its menu makes a new group (with the edit right).
#include "ui/shell/GroupTreeNode.h"

class CGroupTreeNodeGroups final : public CGroupTreeNode {
 public:
  explicit CGroupTreeNodeGroups(CGroupTreeView& view) : CGroupTreeNode(view) {}

  void GetDisplayInfo(QString* text, int* image, int* selectedImage) const override;
  // The grid empties, as for the project node.
  void OnSelected() override;
  void OnContextMenu(const QPoint& globalPos) override;
  // A group named "New group" (numbered when taken) with no members, its name being edited.
  void NewGroup();
};
