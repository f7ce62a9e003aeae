/*
 * Keeps a frame over whichever pane of the main window holds the keyboard. The frame is a
 * transparent child widget of the window, and CLuventoEditPaneCycle::PaneOf tells it which pane
 * that is. The application's focusChanged signal drives FollowFocus, which moves an event filter
 * from the old pane to the new one. That filter calls Place on every move, resize, show or hide of
 * the pane, and paintEvent draws the frame inside the overlay's edges.
 */
#include "ui/shell/LuventoEditPaneFocusMark.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include "ui/common/LuventoEditVisualManager.h"
#include "ui/shell/LuventoEditPaneCycle.h"

CLuventoEditPaneFocusMark::CLuventoEditPaneFocusMark(QWidget& window, const CLuventoEditPaneCycle& panes)
    : QWidget(&window), panes_(panes) {
  setObjectName(QStringLiteral("PaneFocusMark"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FollowFocus(now); });
}

void CLuventoEditPaneFocusMark::FollowFocus(QWidget* now) {
  // A dialog or menu of the window takes the keyboard for a while: the mark stays.
  if (now && now->window() != parentWidget()) return;
  QWidget* pane = panes_.PaneOf(now);
  // Same pane as before: its filter is already installed and keeps the geometry in step.
  if (pane == pane_) return;
  if (pane_) pane_->removeEventFilter(this);
  pane_ = pane;
  if (pane_) pane_->installEventFilter(this);
  Place();
}

void CLuventoEditPaneFocusMark::Place() {
  if (!pane_ || !pane_->isVisible()) {
    hide();
    return;
  }
  // mapTo gives the pane's corner in the window's coordinates, which are the overlay's own. A pane
  // nested in the splitter or a dock therefore still lines up.
  const QPoint at = pane_->mapTo(parentWidget(), QPoint(0, 0));
  setGeometry(QRect(at, pane_->size()));
  show();
  // raise keeps the frame above panes that were added or replaced later.
  raise();
  update();
}

bool CLuventoEditPaneFocusMark::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pane_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        Place();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CLuventoEditPaneFocusMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QPen pen(CLuventoEditVisualManager::FocusMark(), kWidth);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The pen straddles the rectangle: inset by half its width so that all of it shows.
  painter.drawRect(QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
}
