/*
 * Converts between a widget's geometry and the stored placement record, and places windows that
 * have none. PlacementOf reads the show state and the normal rectangle, ApplyNormalRect writes a
 * rectangle back, and CentreOn moves a window inside its screen's available area.
 */
#include "ui/common/WindowPlacementWidget.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

CWindowPlacement PlacementOf(const QWidget& window) {
  CWindowPlacement p;
  p.showCmd = window.isMaximized()   ? CWindowPlacement::kShowMaximized
              : window.isMinimized() ? CWindowPlacement::kShowMinimized
                                     : CWindowPlacement::kShowNormal;
  const bool aside = window.isMaximized() || window.isMinimized();
  // A maximised or minimised window reports its enlarged or hidden geometry, so the rectangle it
  // returns to is read instead.
  const QRect normal = aside && window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  p.left = normal.left();
  p.top = normal.top();
  // Right and bottom lie one past the edge: left 100 with width 800 gives 900, not QRect's 899.
  p.right = normal.left() + normal.width();
  p.bottom = normal.top() + normal.height();
  return p;
}

bool ApplyNormalRect(QWidget& window, const CWindowPlacement& placement) {
  if (placement.Width() <= 0 || placement.Height() <= 0) return false;
  window.setGeometry(static_cast<int>(placement.left), static_cast<int>(placement.top),
                     static_cast<int>(placement.Width()), static_cast<int>(placement.Height()));
  return true;
}

void CentreOn(QWidget& window, const QWidget* over) {
  const bool besideOther = over && over->isVisible();
  QScreen* screen = besideOther ? over->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  QRect placed(QPoint(0, 0), window.frameGeometry().size());
  placed.moveCenter(besideOther ? over->frameGeometry().center() : room.center());
  // The frame is clamped onto the screen: a 500-wide window on a screen from 0 to 1919 gets a left
  // between 0 and 1420.
  placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() + 1 - placed.width())));
  placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() + 1 - placed.height())));
  window.move(placed.topLeft());
}
