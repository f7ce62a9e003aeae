/*
 * Draws every built-in image in code with QPainter on transparent pixmaps: the 16 px tree images,
 * the 24 px toolbar icons for each command id, and the 23 px menu logo. The product picture and
 * the application icon are loaded from the compiled resources.
 */
#include "ui/shell/LuventoEditArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <functional>

#include "app/CommandIds.h"

namespace {

// These colours are shared by the tree images, the command icons and the menu logo.
const QColor kBlue(0x2B, 0x57, 0x9A);
const QColor kSky(0x62, 0x89, 0xA6);
const QColor kAmber(0xF2, 0xA9, 0x00);

QPixmap Blank(int size) {
  // Each image starts fully transparent, so only the painted shapes show over the tree or toolbar
  // background.
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A project: a folder with a small LED strip on it.
QPixmap Project(bool selected) {
  QPixmap pixmap = Blank(16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The selected variant uses a lighter body and brighter LEDs, so the selected row's image stands
  // out.
  const QColor body = selected ? QColor(0xFF, 0xC8, 0x3D) : QColor(0xE8, 0xB8, 0x4A);
  p.setPen(QPen(body.darker(160), 1));
  p.setBrush(body.darker(115));
  p.drawRoundedRect(QRectF(1.5, 3.5, 6, 3), 1, 1);
  p.setBrush(body);
  p.drawRoundedRect(QRectF(1.5, 5.5, 13, 8.5), 1.5, 1.5);
  const QColor leds[] = {QColor(230, 40, 40), QColor(40, 190, 60), QColor(50, 90, 230)};
  for (int i = 0; i < 3; ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? leds[i].lighter(130) : leds[i]);
    // The three LEDs are spaced 3.2 px apart along the folder's front.
    p.drawEllipse(QRectF(4 + i * 3.2, 8.6, 2.4, 2.4));
  }
  return pixmap;
}

// An installation: a Luvento box with its light.
QPixmap Installation(bool selected) {
  QPixmap pixmap = Blank(16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient glow(QPointF(8, 6), 7);
  // The selected variant has a paler centre and full amber at the rim.
  glow.setColorAt(0, selected ? QColor(255, 250, 200) : QColor(255, 240, 170));
  glow.setColorAt(1, selected ? kAmber : kAmber.darker(115));
  p.setPen(QPen(QColor(120, 90, 0), 0.8));
  p.setBrush(glow);
  p.drawEllipse(QRectF(3, 1, 10, 10));
  p.setPen(QPen(selected ? kBlue.lighter(130) : kBlue, 1));
  p.setBrush(selected ? kSky.lighter(120) : kSky);
  p.drawRoundedRect(QRectF(4.5, 10.5, 7, 4), 1, 1);
  return pixmap;
}

QPixmap Spare(int index) {
  QPixmap pixmap = Blank(16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The hue steps 70 degrees per index, so spares 0 to 3 get hues 0, 70, 140 and 210.
  p.setBrush(QColor::fromHsv((index * 70) % 360, 140, 220));
  p.drawRoundedRect(QRectF(3, 3, 10, 10), 2, 2);
  return pixmap;
}

QIcon Draw(const std::function<void(QPainter&)>& paint) {
  QPixmap pixmap = Blank(24);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  // Painting is ended before the pixmap is copied into the icon.
  p.end();
  return QIcon(pixmap);
}

void Page(QPainter& p) {
  p.setPen(QPen(QColor(90, 90, 90), 1.2));
  p.setBrush(Qt::white);
  QPainterPath page;
  page.moveTo(5, 2.5);
  page.lineTo(15, 2.5);
  page.lineTo(19.5, 7);
  page.lineTo(19.5, 21.5);
  page.lineTo(5, 21.5);
  // The path cuts the top-right corner from (15, 2.5) to (19.5, 7), which gives the page its
  // folded corner.
  page.closeSubpath();
  p.drawPath(page);
}

}  // namespace

std::vector<QPixmap> CLuventoEditArtwork::TreeImages() {
  // The order must match CGroupTreeView::Image: project at 0 and 1, installation at 2 and 3. The
  // four spares fill indices 4 to 7.
  return {Project(false), Project(true), Installation(false), Installation(true),
          Spare(0),       Spare(1),      Spare(2),            Spare(3)};
}

QIcon CLuventoEditArtwork::CommandIcon(unsigned id) {
  switch (id) {
    case ID_FILE_SAVE:  // Save: a disk
      return Draw([](QPainter& p) {
        p.setPen(QPen(kBlue.darker(130), 1.2));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        p.setBrush(Qt::white);
        // The white rectangle at the top of the disk is its label; the pale one at the bottom is
        // its shutter.
        p.drawRect(QRectF(7, 4, 10, 6));
        p.setBrush(QColor(200, 210, 225));
        p.drawRect(QRectF(7, 14, 10, 6));
      });
    case ID_LUVENTO_NEW_INSTALLATION:  // Create installation: a box with a plus
      return Draw([](QPainter& p) {
        p.setPen(QPen(kBlue, 1.2));
        p.setBrush(kSky.lighter(150));
        p.drawRoundedRect(QRectF(2.5, 8.5, 14, 11), 2, 2);
        p.setPen(QPen(QColor(30, 150, 50), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18, 3), QPointF(18, 11));
        p.drawLine(QPointF(14, 7), QPointF(22, 7));
      });
    case ID_LUVENTO_INSTALLATION_SETTINGS:  // Edit installation: a box with a pen
      return Draw([](QPainter& p) {
        p.setPen(QPen(kBlue, 1.2));
        p.setBrush(kSky.lighter(150));
        p.drawRoundedRect(QRectF(2.5, 8.5, 14, 11), 2, 2);
        p.setPen(QPen(kAmber.darker(120), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 16), QPointF(21, 4));
      });
    case ID_LUVENTO_DELETE_INSTALLATION:  // Delete installation: a box with a cross
      return Draw([](QPainter& p) {
        p.setPen(QPen(kBlue, 1.2));
        p.setBrush(kSky.lighter(150));
        p.drawRoundedRect(QRectF(2.5, 8.5, 14, 11), 2, 2);
        p.setPen(QPen(QColor(210, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 3), QPointF(21, 10));
        p.drawLine(QPointF(21, 3), QPointF(14, 10));
      });
    case ID_LUVENTO_CONNECT:  // Start Luvento: a green play sign
      return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(20, 110, 40), 1.2));
        p.setBrush(QColor(50, 180, 70));
        p.drawPolygon(QPolygonF({QPointF(6, 3.5), QPointF(20.5, 12), QPointF(6, 20.5)}));
      });
    case ID_LUVENTO_DISCONNECT:  // Stop Luvento: a red square
      return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(140, 20, 20), 1.2));
        p.setBrush(QColor(215, 50, 50));
        p.drawRoundedRect(QRectF(5, 5, 14, 14), 2, 2);
      });
    case ID_LUVENTO_REPORT:  // Report: a page with lines
      return Draw([](QPainter& p) {
        Page(p);
        p.setPen(QPen(kBlue, 1.4));
        // The lines fall at y = 9, 12, 15 and 18.
        for (int y = 9; y <= 18; y += 3) p.drawLine(QPointF(8, y), QPointF(17, y));
      });
    case ID_ORGANIZE_PROJECTS:  // Projects: two folders
      return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(150, 110, 20), 1.2));
        p.setBrush(QColor(232, 184, 74).darker(110));
        p.drawRoundedRect(QRectF(5.5, 3.5, 16, 12), 2, 2);
        p.setBrush(QColor(232, 184, 74));
        p.drawRoundedRect(QRectF(2.5, 8.5, 16, 12), 2, 2);
      });
    case ID_USER_LOGIN:  // User login: a person
    // Login and logout share one figure; only logout gets a red slash across it.
    case ID_USER_LOGOUT:
      return Draw([id](QPainter& p) {
        p.setPen(QPen(kBlue.darker(120), 1.2));
        p.setBrush(kSky);
        p.drawEllipse(QRectF(8, 3, 8, 8));
        p.drawRoundedRect(QRectF(4.5, 12.5, 15, 9), 4, 4);
        if (id == ID_USER_LOGOUT) {
          p.setPen(QPen(QColor(210, 40, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
          p.drawLine(QPointF(3, 21), QPointF(21, 3));
        }
      });
    case ID_EDIT_COPY:  // Copy: two pages
      return Draw([](QPainter& p) {
        p.save();
        // The back page is shifted up and left. The front page is shifted down and right and
        // scaled to 0.8, so it sits inside the icon.
        p.translate(-2, -1);
        Page(p);
        p.restore();
        p.translate(3, 2);
        p.scale(0.8, 0.8);
        Page(p);
      });
    case ID_EDIT_PASTE:  // Paste: a clipboard
      return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(110, 80, 40), 1.2));
        p.setBrush(QColor(190, 140, 80));
        p.drawRoundedRect(QRectF(4.5, 3.5, 15, 18), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 7, 10, 12));
        p.setBrush(QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(9, 2, 6, 3.5), 1, 1);
      });
    case ID_HELP_INDEX:  // Help: a question mark
      return Draw([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(14);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(2.5, 2.5, 19, 19), Qt::AlignCenter, QStringLiteral("?"));
      });
    default:
      // Any id without artwork gives a null icon.
      return {};
  }
}

QPixmap CLuventoEditArtwork::MenuLogo() {
  QPixmap pixmap = Blank(23);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The glow runs from a pale centre to amber at 60% of the radius and a darker amber at the rim.
  QRadialGradient glow(QPointF(11.5, 9), 11);
  glow.setColorAt(0, QColor(255, 252, 220));
  glow.setColorAt(0.6, kAmber);
  glow.setColorAt(1, kAmber.darker(130));
  p.setPen(QPen(Qt::white, 1.2));
  p.setBrush(glow);
  p.drawEllipse(QRectF(2, 1, 19, 19));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(7, 17.5, 9, 4.5), 1, 1);
  return pixmap;
}

QPixmap CLuventoEditArtwork::ProductPicture() {
  // The resource is registered before its ':/' path is read. If the file cannot be loaded, the
  // pixmap is null and the start view's HasPicture is false.
  Q_INIT_RESOURCE(luvento_shell);
  return QPixmap(QStringLiteral(":/luvento/luvento-product.png"));
}

QIcon CLuventoEditArtwork::ApplicationIcon() {
  Q_INIT_RESOURCE(luvento_shell);
  QIcon icon;
  // Every size is added as its own file, so Qt can pick the nearest one for each use.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/luvento/icons/%1.png").arg(size), QSize(size, size));
  return icon;
}
