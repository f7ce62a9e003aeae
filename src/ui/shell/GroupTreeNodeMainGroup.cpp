#include "ui/shell/GroupTreeNodeMainGroup.h"

#include "app/KelLuventoEditorDoc.h"
#include "app/UpdateMessage.h"
#include "ui/shell/GroupTreeView.h"
#include "ui/shell/MainFrame.h"

CLuventoInstallation* CGroupTreeNodeMainGroup::Find() const {
  return View().Document().GetInstallations().Find(installation_);
}

void CGroupTreeNodeMainGroup::GetDisplayInfo(QString* text, int* image, int* selectedImage) const {
  if (text) {
    const CLuventoInstallation* installation = Find();
    *text = installation ? QString::fromStdString(installation->GetName()) : QStringLiteral("???");
  }
  if (image) *image = CGroupTreeView::kInstallation;
  if (selectedImage) *selectedImage = CGroupTreeView::kInstallationSelected;
}

bool CGroupTreeNodeMainGroup::GetEditText(QString* text) const {
  if (!View().MayEdit()) return false;
  const CLuventoInstallation* installation = Find();
  if (!installation) return false;
  if (text) *text = QString::fromStdString(installation->GetName());
  return true;
}

void CGroupTreeNodeMainGroup::Rename(const QString& text) {
  if (!View().MayEdit()) return;
  if (CLuventoInstallation* installation = Find()) installation->SetName(text.toStdString());
}

void CGroupTreeNodeMainGroup::OnSelected() {
  View().Frame().ShowInstallationPane(installation_);
  auto* message = new CUpdateMessage(CUpdateMessage::kShowInstallation, installation_);
  View().Document().UpdateAllObservers(&View(), message);
  message->Release();
}

void CGroupTreeNodeMainGroup::OnDeselected() {
  auto* message = new CUpdateMessage(CUpdateMessage::kSelectionLost);
  View().Document().UpdateAllObservers(&View(), message);
  message->Release();
}

void CGroupTreeNodeMainGroup::OnContextMenu(const QPoint& globalPos) {
  if (View().MayEdit()) View().Frame().ShowContextMenu(QStringLiteral("InstallationMenu"), globalPos);
}
