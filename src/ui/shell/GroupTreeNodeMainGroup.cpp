/*
 * Tree node for one installation, held by GUID and looked up in the document's installation
 * manager on every use. Renaming sets the installation's name directly and marks the document
 * modified. Selecting shows the installation pane and sends kShowInstallation, and deselecting
 * sends kSelectionLost. data adds a tooltip giving the installation's availability, and paints a
 * colour swatch and an availability dot over the base icon.
 */
#include "ui/shell/GroupTreeNodeMainGroup.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "model/InstallationColour.h"

#include "app/KelLuventoEditorDoc.h"
#include "app/UpdateMessage.h"
#include "ui/shell/GroupTreeView.h"
#include "ui/shell/MainFrame.h"

// Null once the installation is no longer in the document.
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
  CLuventoInstallation* installation = Find();
  // An unchanged name returns here, so the document is not marked modified.
  if (!installation || installation->GetName() == text.toStdString()) return;
  installation->SetName(text.toStdString());
  View().Document().NoteInstallationsEdited();
  View().Document().MarkModified();
}

void CGroupTreeNodeMainGroup::OnSelected() {
  // The pane is shown before observers receive kShowInstallation with this GUID.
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
  // Without the edit right no menu appears at all, unlike the group nodes, where the items are
  // only disabled.
  if (View().MayEdit()) View().Frame().ShowContextMenu(QStringLiteral("InstallationMenu"), globalPos);
}

CGroupTreeNodeMainGroup::Availability CGroupTreeNodeMainGroup::AvailabilityOf(
    const CLuventoInstallation& installation) {
  // Not being connected takes precedence: a disconnected installation whose last request failed
  // still counts as not connected.
  if (!installation.IsConnected()) return Availability::kNotConnected;
  return installation.LastRequestFailed() ? Availability::kNotAnswering : Availability::kOnline;
}

QString CGroupTreeNodeMainGroup::AvailabilityText(Availability availability) {
  switch (availability) {
    case Availability::kOnline:
      return QStringLiteral("online");
    case Availability::kNotAnswering:
      return QStringLiteral("not answering");
    case Availability::kNotConnected:
    // Any other value is reported as not connected as well.
    default:
      return QStringLiteral("not connected");
  }
}

QVariant CGroupTreeNodeMainGroup::data(int column, int role) const {
  // The base value is computed first; it is what every role and column not handled below returns.
  QVariant base = CGroupTreeNode::data(column, role);
  if (column == 0 && role == Qt::ToolTipRole)
    if (const CLuventoInstallation* installation = Find()) {
      const Availability availability = AvailabilityOf(*installation);
      QString text =
          QString::fromStdString(installation->GetName()) + QStringLiteral(": ") + AvailabilityText(availability);
      // A box answering again: its last failure is history, said as such.
      if (availability == Availability::kOnline && !installation->GetLastRedLine().empty())
        text += QStringLiteral("; earlier: ") + QString::fromStdString(installation->GetLastRedLine());
      return text;
    }
  // A missing installation keeps the plain base icon.
  const CLuventoInstallation* installation = column == 0 && role == Qt::DecorationRole ? Find() : nullptr;
  if (!installation) return base;
  // The colours are indexed by the Availability's integer value, so their order (green, red, grey)
  // has to follow the enumerators' values.
  static const QColor kDot[] = {QColor(0, 160, 0), QColor(255, 0, 0), QColor(150, 150, 150)};
  const QColor dot = kDot[static_cast<int>(AvailabilityOf(*installation))];
  const InstallationColour c = ColourOf(*installation);
  const QColor swatch(c.red, c.green, c.blue);
  QIcon icon;
  const QIcon image = base.value<QIcon>();
  // Each mode is painted separately, so the selected icon keeps its own base pixmap under the
  // overlay.
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
    QPixmap pixmap = image.pixmap(QSize(16, 16), mode);
    // When the base icon has no pixmap for the mode, for example after an out-of-range image
    // index, a transparent 16x16 pixmap still carries the swatch and the dot.
    if (pixmap.isNull()) {
      pixmap = QPixmap(16, 16);
      pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(swatch);
    // The swatch sits in the lower right corner of the 16x16 pixmap with a dark grey outline, and
    // the dot in the upper right.
    painter.drawRect(QRect(8, 8, 7, 7));
    // Beside the swatch, the box's availability.
    painter.setBrush(dot);
    painter.drawEllipse(QRect(9, 0, 6, 6));
    // The painter is ended before the pixmap is added to the icon, so painting is finished when
    // the icon takes it.
    painter.end();
    icon.addPixmap(pixmap, mode);
  }
  return icon;
}
