#include "ui/shell/GroupTreeNodeMainGroup.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "model/InstallationColour.h"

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

QVariant CGroupTreeNodeMainGroup::data(int column, int role) const {
  QVariant base = CGroupTreeNode::data(column, role);
  const CLuventoInstallation* installation = column == 0 && role == Qt::DecorationRole ? Find() : nullptr;
  if (!installation) return base;
  const InstallationColour c = ColourOf(*installation);
  const QColor swatch(c.red, c.green, c.blue);
  QIcon icon;
  const QIcon image = base.value<QIcon>();
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
    QPixmap pixmap = image.pixmap(QSize(16, 16), mode);
    if (pixmap.isNull()) {
      pixmap = QPixmap(16, 16);
      pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(swatch);
    painter.drawRect(QRect(8, 8, 7, 7));
    painter.end();
    icon.addPixmap(pixmap, mode);
  }
  return icon;
}
