#include "ui/shell/LuventoEditLogoMenu.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

#include "resources/StringTable.h"
#include "ui/shell/LuventoEditArtwork.h"

namespace {

const QColor kStripeColour(98, 137, 166);

}  // namespace

CLuventoEditLogoMenu::CLuventoEditLogoMenu(const QString& title, QWidget* parent)
    : QMenu(title, parent), logo_(CLuventoEditArtwork::MenuLogo()) {
  // The items start right of the stripe.
  setContentsMargins(kStripeWidth, 0, 0, 0);
}

QRect CLuventoEditLogoMenu::StripeRect() const {
  const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
  return QRect(frame, frame, kStripeWidth, height() - 2 * frame);
}

void CLuventoEditLogoMenu::paintEvent(QPaintEvent* event) {
  QMenu::paintEvent(event);
  QPainter p(this);
  const QRect stripe = StripeRect();
  // One colour from top to bottom: the gradient of the original has a single stop colour.
  QLinearGradient gradient(stripe.topLeft(), stripe.bottomLeft());
  gradient.setColorAt(0, kStripeColour);
  gradient.setColorAt(1, kStripeColour);
  p.fillRect(stripe, gradient);
  // The 3D edge: shadow at the bottom right, light at the top left.
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(stripe.topLeft(), stripe.topRight());
  p.drawLine(stripe.topLeft(), stripe.bottomLeft());
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(stripe.bottomLeft(), stripe.bottomRight());
  p.drawLine(stripe.topRight(), stripe.bottomRight());

  // The product's name, bottom to top, in white; clipped to the stripe.
  p.save();
  p.setClipRect(stripe);
  QFont font = p.font();
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.translate(stripe.left() + 5 + p.fontMetrics().ascent(), stripe.bottom() - 10);
  p.rotate(-90);
  p.drawText(0, 0, QString::fromStdString(LoadResourceString(IDS_APP_TITLE)));
  p.restore();

  p.drawPixmap(stripe.left() + 4, stripe.top() + 10, 23, 23, logo_);
}
