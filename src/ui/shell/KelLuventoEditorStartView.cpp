/*
 * Draws the start pane: the button face colour, the product picture centred and shrunk to fit, and
 * the application title below it when there is room. The view registers with the document on
 * construction and leaves it on destruction.
 */
#include "ui/shell/KelLuventoEditorStartView.h"

#include <QPainter>

#include "app/KelLuventoEditorDoc.h"
#include "resources/StringTable.h"
#include "ui/shell/LuventoEditArtwork.h"

CKelLuventoEditorStartView::CKelLuventoEditorStartView(CKelLuventoEditorDoc& doc, QWidget* parent)
    : QWidget(parent), doc_(doc), picture_(CLuventoEditArtwork::ProductPicture()) {
  setObjectName(QStringLiteral("StartView"));
  setMinimumSize(1, 1);
  doc_.AddObserver(this);
}

CKelLuventoEditorStartView::~CKelLuventoEditorStartView() { doc_.RemoveObserver(this); }

QRect CKelLuventoEditorStartView::PictureRect(const QSize& picture, const QRect& area) {
  if (picture.isEmpty() || area.isEmpty()) return {};
  QSize size = picture;
  // The room keeps an 8 px border on each side.
  const QSize room = area.size() - QSize(16, 16);
  if (size.width() > room.width() || size.height() > room.height())
    size = picture.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
  QRect rect(QPoint(0, 0), size);
  rect.moveCenter(area.center());
  return rect;
}

void CKelLuventoEditorStartView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  // Without a picture, the pane stays a plain fill.
  if (picture_.isNull()) return;
  const QRect target = PictureRect(picture_.size(), rect());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawPixmap(target, picture_);
  // The product's name under the picture, when there is room for it.
  QFont font = p.font();
  font.setPointSizeF(font.pointSizeF() * 1.6);
  font.setBold(true);
  p.setFont(font);
  const int textHeight = p.fontMetrics().height();
  // The title is drawn only when its line plus 8 px fits below the picture.
  if (target.bottom() + textHeight + 8 <= rect().bottom()) {
    p.setPen(QColor(0x2B, 0x57, 0x9A));
    p.drawText(QRect(rect().left(), target.bottom() + 4, width(), textHeight), Qt::AlignHCenter,
               QString::fromStdString(LoadResourceString(IDS_APP_TITLE)));
  }
}
