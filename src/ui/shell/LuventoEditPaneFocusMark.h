#pragma once
// A frame drawn around the pane of the main window that holds the keyboard, so that after
// F6 the eye finds where the keys now go. It lies over the window, lets the mouse
// through, and follows the pane as it moves and resizes.
#include <QPointer>
#include <QWidget>

class CLuventoEditPaneCycle;

class CLuventoEditPaneFocusMark final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 2;

  CLuventoEditPaneFocusMark(QWidget& window, const CLuventoEditPaneCycle& panes);

  // The pane framed now; null while the focus is in none (or outside the window).
  QWidget* MarkedPane() const { return pane_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void FollowFocus(QWidget* now);
  void Place();

  const CLuventoEditPaneCycle& panes_;
  QPointer<QWidget> pane_;
};
