#pragma once
// F6 and Shift+F6 (and Ctrl+Tab, Ctrl+Shift+Tab) move the keyboard from pane to pane of
// the main window: the group tree, the right pane, then the docked panes (live control,
// messages), and round again. Tab alone stays inside a pane, where the grid and the
// lists need it. The pane holding the focus is framed (CLuventoEditPaneFocusMark).
#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QWidget;

class CLuventoEditPaneCycle final : public QObject {
  Q_OBJECT

 public:
  // The panes in their order, asked anew each time (the right pane and the docks change);
  // hidden ones are passed over.
  using PaneList = std::function<QList<QWidget*>()>;

  CLuventoEditPaneCycle(QWidget& window, PaneList panes);

  // step 1: the next pane, -1: the one before. False when no pane can take the focus.
  bool Move(int step);
  // The pane that holds the widget (or is it); null for none.
  QWidget* PaneOf(const QWidget* widget) const;
  QList<QWidget*> VisiblePanes() const;
  // Gives the pane the keyboard: its current tab's page, its focusable child or itself.
  static bool FocusPane(QWidget* pane);

 private:
  PaneList panes_;
};
