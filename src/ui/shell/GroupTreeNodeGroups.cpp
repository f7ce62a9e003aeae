/*
 * Node heading the group list: it shows a fixed "Groups" label with the project images, sends
 * kProjectSelected when selected, and offers New group in its menu. NewGroup adds a group with no
 * members through the group service, rebuilds the group nodes and then opens the new node's name
 * for editing.
 */
#include "ui/shell/GroupTreeNodeGroups.h"

#include <QMenu>

#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoGroupService.h"
#include "app/UpdateMessage.h"
#include "ui/shell/GroupTreeView.h"
#include "ui/shell/MainFrame.h"

void CGroupTreeNodeGroups::GetDisplayInfo(QString* text, int* image, int* selectedImage) const {
  if (text) *text = QStringLiteral("Groups");
  if (image) *image = CGroupTreeView::kProject;
  if (selectedImage) *selectedImage = CGroupTreeView::kProjectSelected;
}

void CGroupTreeNodeGroups::OnSelected() {
  auto* message = new CUpdateMessage(CUpdateMessage::kProjectSelected);
  View().Document().UpdateAllObservers(&View(), message);
  message->Release();
}

void CGroupTreeNodeGroups::OnContextMenu(const QPoint& globalPos) {
  QMenu menu;
  QAction* add = menu.addAction(QStringLiteral("&New group"), [this] { NewGroup(); });
  // The item is disabled without the edit right, and also when the view has no group service.
  add->setEnabled(View().MayEdit() && View().Groups());
  View().Frame().ShowOwnMenu(QStringLiteral("GroupsMenu"), &menu, globalPos);
}

void CGroupTreeNodeGroups::NewGroup() {
  CLuventoGroupService* groups = View().Groups();
  if (!groups || !View().MayEdit()) return;
  std::string name = "New group";
  // The first free name is used: "New group", then "New group 2", "New group 3" and so on.
  for (int n = 2; groups->Book().Groups().Find(name); ++n) name = "New group " + std::to_string(n);
  // A refusal from Change ends this silently, with no message box and no rebuild.
  if (!groups->Change([&](CLuventoGroupBook& book) { return book.Groups().Add({name, {}, {}}); }).empty()) return;
  View().RebuildGroups();
  // The node is looked up only after RebuildGroups, since the new group's node is made by that
  // rebuild.
  if (CGroupTreeNode* node = View().GroupNode(groups->Book().Groups().Find(name)->gid)) {
    View().setCurrentItem(node);
    View().editItem(node);
  }
}
