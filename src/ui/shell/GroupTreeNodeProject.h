#pragma once
// The root of the group tree: the open project, or the note that none is open.
#include "ui/shell/GroupTreeNode.h"

class CGroupTreeNodeProject final : public CGroupTreeNode {
 public:
  explicit CGroupTreeNodeProject(CGroupTreeView& view) : CGroupTreeNode(view) {}

  void GetDisplayInfo(QString* text, int* image, int* selectedImage) const override;
  // The project's label is never edited.
  bool GetEditText(QString*) const override { return false; }
  // The document's views hear that the project node was selected (the grid empties).
  void OnSelected() override;
  void OnContextMenu(const QPoint& globalPos) override;
  void OnRebuildRequest() override;
};
