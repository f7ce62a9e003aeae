#pragma once
// The width of the main window's left pane (the group tree): where the user left the
// splitter, or, until the user moves it, as wide as the tree's names need while the
// window has room. A new right pane, a docked pane growing or the window resizing give
// or take width on the right, not from the tree.
#include <QObject>

#include <functional>

class QSplitter;

class CLuventoEditTreePaneWidth final : public QObject {
  Q_OBJECT

 public:
  // The share of the splitter the names may take on their own; the user may drag further.
  static constexpr double kMostForNames = 0.4;

  // splitter: the tree in column 0; namesWidth: the width the tree's names need now.
  CLuventoEditTreePaneWidth(QSplitter& splitter, std::function<int()> namesWidth, int initialWidth);

  // The user's width; else the first width, or what the names need within their share.
  int WantedWidth(int splitterWidth) const;
  bool IsChosenByUser() const { return chosenByUser_; }
  // The names changed: the pane widens to show them whole, unless the user chose a width.
  void FitToNames();
  // The same once the event loop is back: many changes in a row (a rebuild) measure once.
  void FitToNamesLater();
  // Puts the splitter back at the kept width (as far as the right pane's minimum allows).
  void Apply();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSplitter& splitter_;
  std::function<int()> namesWidth_;
  int kept_;  // the user's width, or the first one
  bool chosenByUser_ = false;
  bool applyPending_ = false;
  bool fitPending_ = false;
};
