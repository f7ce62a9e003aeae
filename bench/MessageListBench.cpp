// 100,000 messages into the Luvento list of a shown message bar (offscreen, "Show last
// message" on, the window repainted after every 50 messages as the timer would let it).
// The cost of one message once the list holds its 5,001 rows must stay within twice the
// cost on a list that is nearly empty: dropping the oldest row must not grow with the list.
#include <QApplication>
#include <QMainWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/messages/KelLuventoEditorMsgListBar.h"
#include "ui/messages/KelLuventoEditorMsgListCtrl.h"
#include "ui/messages/KelLuventoEditorMsgListModel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMessages = 100000;
constexpr int kBlock = 50;  // messages between two repaints

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QMainWindow frame;
  auto* bar = new CKelLuventoEditorMsgListBar(nullptr, &frame);
  frame.addDockWidget(Qt::BottomDockWidgetArea, bar);
  frame.resize(1000, 700);
  frame.show();
  QApplication::processEvents();
  CKelLuventoEditorMsgListCtrl& list = bar->LuventoList();
  list.SetShowLastMessage(true);
  const int capacity = list.GetMaximum() + 1;

  std::vector<double> early, full;  // microseconds per message, per block
  for (int done = 0; done < kMessages; done += kBlock) {
    const int rowsBefore = list.Model().rowCount();
    auto start = Clock::now();
    for (int i = 0; i < kBlock; ++i)
      list.AddMessage("[http://192.168.1.20/cmd]: GET Room=3&Lightness=" + std::to_string((done + i) % 101),
                      RGB(0, 128, 0));
    QApplication::processEvents();
    double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kBlock;
    if (rowsBefore < 1000) early.push_back(us);
    else if (rowsBefore >= capacity) full.push_back(us);
  }
  double ratio = Median(full) / Median(early);
  std::printf("AddMessage on a list below 1,000 rows %.2f us   at %d rows %.2f us   ratio %.2f (goal <= 2)   "
              "rows at the end %d\n",
              Median(early), capacity, Median(full), ratio, list.Model().rowCount());
  return ratio <= 2.0 ? 0 : 1;
}
