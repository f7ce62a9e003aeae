#include "ui/shell/LuventoEditPaneCycle.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QWidget>

CLuventoEditPaneCycle::CLuventoEditPaneCycle(QWidget& window, PaneList panes)
    : QObject(&window), panes_(std::move(panes)) {
  auto add = [&](const QList<QKeySequence>& keys, int step) {
    auto* action = new QAction(this);
    action->setShortcuts(keys);
    // Over the whole window: from whichever pane has the keyboard, even inside a tab page.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, step] { Move(step); });
    window.addAction(action);
  };
  add({QKeySequence(Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)}, 1);
  add({QKeySequence(Qt::SHIFT | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
       QKeySequence(Qt::CTRL | Qt::Key_Backtab)},
      -1);
}

QList<QWidget*> CLuventoEditPaneCycle::VisiblePanes() const {
  QList<QWidget*> shown;
  for (QWidget* pane : panes_())
    if (pane && pane->isVisible()) shown << pane;
  return shown;
}

QWidget* CLuventoEditPaneCycle::PaneOf(const QWidget* widget) const {
  if (!widget) return nullptr;
  for (QWidget* pane : panes_())
    if (pane && (pane == widget || pane->isAncestorOf(widget))) return pane;
  return nullptr;
}

bool CLuventoEditPaneCycle::FocusPane(QWidget* pane) {
  if (auto* tabs = qobject_cast<QTabWidget*>(pane); tabs && tabs->currentWidget()) pane = tabs->currentWidget();
  auto takes = [pane](const QWidget* w) {
    return w && (w == pane || pane->isAncestorOf(w)) && w->isVisible() && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus);
  };
  // Back where the keys were in this pane; else the first control Tab would reach; else
  // the pane itself (a panel whose controls are all greyed still shows it is chosen).
  QWidget* target = takes(pane->focusWidget()) ? pane->focusWidget() : nullptr;
  for (QWidget* w = pane->nextInFocusChain(); !target && w && w != pane; w = w->nextInFocusChain())
    if (w != pane && takes(w)) target = w;
  if (!target && takes(pane)) target = pane;
  if (!target) return false;
  // As Tab does: a list or grid without a current line gets one, which is then marked.
  target->setFocus(Qt::TabFocusReason);
  return true;
}

bool CLuventoEditPaneCycle::Move(int step) {
  const QList<QWidget*> panes = VisiblePanes();
  if (panes.isEmpty()) return false;
  const int at = panes.indexOf(PaneOf(QApplication::focusWidget()));
  const int count = static_cast<int>(panes.size());
  int next = at < 0 ? (step > 0 ? 0 : count - 1) : at;
  for (int tried = 0; tried < count; ++tried) {
    if (at >= 0 || tried > 0) next = (next + step + count) % count;
    if (FocusPane(panes[next])) return true;
  }
  return false;
}
