#pragma once
// One group of the open project in the group tree, known by its GUID: its name with its
// state by the group rule ("on, 40 %", "on, mixed", "off", "unavailable"). Renamed in
// place; its menu switches it on or off, recalls and stores its scenes, edits its members
// and deletes it, all with the edit right; the Delete key deletes it too.
#include <QString>

#include "platform/Guid.h"
#include "ui/shell/GroupTreeNode.h"

struct CLuventoGroup;

class CGroupTreeNodeGroup final : public CGroupTreeNode {
 public:
  CGroupTreeNodeGroup(CGroupTreeView& view, const GUID& group) : CGroupTreeNode(view), group_(group) {}

  const GUID& GetGroupGid() const { return group_; }
  // "on, 40 %" and the like; empty when the group is gone.
  QString StateText() const;

  void GetDisplayInfo(QString* text, int* image, int* selectedImage) const override;
  void Rename(const QString& text) override;
  bool GetEditText(QString* text) const override;
  void OnSelected() override;
  void OnContextMenu(const QPoint& globalPos) override;
  // With the edit right; a refusal is a message box.
  void Delete();

 private:
  const CLuventoGroup* Find() const;
  void Act(double lightness);
  void EditMembers();
  void StoreScene();
  // The refusal of a change, shown; true when there was none.
  bool Done(const std::string& problem) const;

  GUID group_;
};
