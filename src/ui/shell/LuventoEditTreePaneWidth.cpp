#include "ui/shell/LuventoEditTreePaneWidth.h"

#include <QEvent>
#include <QSplitter>

#include <algorithm>

CLuventoEditTreePaneWidth::CLuventoEditTreePaneWidth(QSplitter& splitter, std::function<int()> namesWidth,
                                                     int initialWidth)
    : QObject(&splitter), splitter_(splitter), namesWidth_(std::move(namesWidth)), kept_(initialWidth) {
  connect(&splitter_, &QSplitter::splitterMoved, this, [this] {
    kept_ = splitter_.sizes().value(0, kept_);
    chosenByUser_ = true;
  });
  splitter_.installEventFilter(this);
}

void CLuventoEditTreePaneWidth::FitToNames() { Apply(); }

int CLuventoEditTreePaneWidth::WantedWidth(int total) const {
  if (chosenByUser_) return kept_;
  const int names = namesWidth_();
  // Before the window is laid out there is no width to share yet: the names get theirs.
  const int room = total > 0 ? static_cast<int>(total * kMostForNames) : names;
  return std::max(kept_, std::min(names, room));
}

void CLuventoEditTreePaneWidth::FitToNamesLater() {
  if (fitPending_) return;
  fitPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        fitPending_ = false;
        FitToNames();
      },
      Qt::QueuedConnection);
}

void CLuventoEditTreePaneWidth::Apply() {
  if (splitter_.count() != 2) return;
  const QList<int> sizes = splitter_.sizes();
  const int total = sizes.value(0) + sizes.value(1);
  if (total <= 0) {
    const int wanted = WantedWidth(0);
    splitter_.setSizes({wanted, std::max(1, splitter_.width() - wanted)});
    return;
  }
  const QWidget& right = *splitter_.widget(1);
  const int rightMinimum = std::max(right.minimumSizeHint().width(), right.minimumWidth());
  const int least = std::min(splitter_.widget(0)->minimumWidth(), total);
  const int left = std::clamp(WantedWidth(total), least, std::max(total - rightMinimum, least));
  if (sizes.value(0) != left) splitter_.setSizes({left, total - left});
}

bool CLuventoEditTreePaneWidth::eventFilter(QObject* watched, QEvent* event) {
  // The splitter shares its new width by its own rules once this event is through; the
  // tree's part is put back after that, once for all events of the same pass.
  if (watched == &splitter_ && !applyPending_ &&
      (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    applyPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          applyPending_ = false;
          Apply();
        },
        Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}
