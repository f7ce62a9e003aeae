/*
 * Behaviour of the tree's root node. Its label depends on whether the document has a project, and
 * its images are the view's fixed project pair. Selecting it tells the document's observers, its
 * menu opens only with the edit right, and a rebuild request runs the view's full Rebuild.
 */
#include "ui/shell/GroupTreeNodeProject.h"

#include "app/KelLuventoEditorDoc.h"
#include "app/UpdateMessage.h"
#include "resources/StringTable.h"
#include "ui/shell/GroupTreeView.h"
#include "ui/shell/MainFrame.h"

void CGroupTreeNodeProject::GetDisplayInfo(QString* text, int* image, int* selectedImage) const {
  if (text)
    *text = QString::fromStdString(
        LoadResourceString(View().Document().HasProject() ? IDS_TREE_PROJECT : IDS_TREE_NO_PROJECT));
  if (image) *image = CGroupTreeView::kProject;
  if (selectedImage) *selectedImage = CGroupTreeView::kProjectSelected;
}

void CGroupTreeNodeProject::OnSelected() {
  // The view passes itself as the sender. The message is made with new here and given back through
  // Release once every observer has had it.
  auto* message = new CUpdateMessage(CUpdateMessage::kProjectSelected);
  View().Document().UpdateAllObservers(&View(), message);
  message->Release();
}

void CGroupTreeNodeProject::OnContextMenu(const QPoint& globalPos) {
  if (View().MayEdit()) View().Frame().ShowContextMenu(QStringLiteral("ProjectNodeMenu"), globalPos);
}

void CGroupTreeNodeProject::OnRebuildRequest() { View().Rebuild(); }
