// The main window's panes offscreen, dressed as the application dresses them (the data
// point grid on the right, the live control docked beside it): the tree keeps its width
// when they open and shows its names whole while there is room, F6 walks the panes, and
// the pane and the grid cell with the keyboard are framed.
#include <QDockWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QtTest>

#include "ShellRig.h"
#include "ui/common/LuventoEditVisualManager.h"
#include "ui/editor/KelLuventoEditorView.h"
#include "ui/editor/LuventoLiveControlPanel.h"
#include "ui/messages/KelLuventoEditorMsgListBar.h"
#include "ui/messages/KelLuventoEditorMsgListCtrl.h"
#include "ui/shell/GroupTreeNode.h"
#include "ui/shell/GroupTreeView.h"
#include "ui/shell/LuventoEditPaneCycle.h"
#include "ui/shell/LuventoEditPaneFocusMark.h"
#include "ui/shell/LuventoEditTreePaneWidth.h"

using shell_test::ShellRig;

namespace {

CLuventoLiveControlPanel* Dress(ShellRig& rig, CMainFrame& frame) {
  frame.SetRightPaneFactory([&rig](QWidget* parent, CKelLuventoEditorDoc& doc, const GUID& installation) {
    return new CKelLuventoEditorView(parent, doc, installation, &rig.app, &rig.userStore);
  });
  auto* live = new QDockWidget(QStringLiteral("Live control"), &frame);
  live->setObjectName(QStringLiteral("LiveControlBar"));
  auto* panel = new CLuventoLiveControlPanel(rig.doc, live);
  live->setWidget(panel);
  frame.addDockWidget(Qt::RightDockWidgetArea, live);
  return panel;
}

QSplitter& Splitter(CMainFrame& frame) { return *qobject_cast<QSplitter*>(frame.centralWidget()); }
int TreeWidth(CMainFrame& frame) { return Splitter(frame).sizes().value(0); }

// Lets queued layout work run; the frame's own timer is stopped.
void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void Select(CMainFrame& frame, const GUID& installation) {
  frame.GroupTree().setCurrentItem(frame.GroupTree().InstallationNode(installation));
  Settle();
}

}  // namespace

class MainFramePanesTest : public QObject {
  Q_OBJECT

 private slots:
  // Opening the grid and the live control (with its long "not connected" title) takes
  // width from the right, never from the tree; a width the user dragged to is kept.
  void theTreeKeepsItsWidthWhenTheGridOpens() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    Dress(rig, frame);
    frame.resize(1600, 900);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const GUID dock = rig.CreateInstallation("Loading dock north, ground floor east wing");
    const GUID hall = rig.CreateInstallation("Hall");
    Settle();
    const int before = TreeWidth(frame);
    QVERIFY(before >= CMainFrame::kTreeWidth);

    Select(frame, dock);
    QVERIFY(qobject_cast<CKelLuventoEditorView*>(frame.RightPane()));
    QCOMPARE(TreeWidth(frame), before);
    auto* live = frame.findChild<QDockWidget*>("LiveControlBar");
    QVERIFY2(live->width() <= frame.width() / 4, qPrintable(QString::number(live->width())));

    // The user drags the splitter; the next grid keeps that width, and so does a window
    // made narrower.
    QSplitter& splitter = Splitter(frame);
    const int total = splitter.sizes().value(0) + splitter.sizes().value(1);
    splitter.setSizes({260, total - 260});
    emit splitter.splitterMoved(260, 1);
    Select(frame, hall);
    QTRY_COMPARE(TreeWidth(frame), 260);
    QVERIFY(frame.TreePaneWidth().IsChosenByUser());
    frame.resize(1200, 900);
    QTRY_COMPARE(TreeWidth(frame), 260);
  }

  // A long name widens the tree to show it whole while the window has room (at most
  // two fifths of the splitter); in a narrow window the tree stays within its share.
  void namesAreShownWholeWhileThereIsRoom() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    Dress(rig, frame);
    frame.resize(1600, 900);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const GUID gid = rig.CreateInstallation("Loading dock north, ground floor east wing");
    Select(frame, gid);
    CGroupTreeView& tree = frame.GroupTree();
    QVERIFY(tree.NamesWidth() > CMainFrame::kTreeWidth);
    QTRY_VERIFY(TreeWidth(frame) >= tree.NamesWidth());
    QCOMPARE(tree.horizontalScrollBar()->isVisible(), false);
    const QRect label = tree.visualItemRect(tree.InstallationNode(gid));
    QVERIFY(label.right() < tree.viewport()->width());

    const int wide = TreeWidth(frame);
    frame.resize(800, 600);
    Settle();
    const QList<int> sizes = Splitter(frame).sizes();
    const double share = (sizes.value(0) + sizes.value(1)) * CLuventoEditTreePaneWidth::kMostForNames;
    QVERIFY2(TreeWidth(frame) < wide && TreeWidth(frame) <= std::max<double>(CMainFrame::kTreeWidth, share) + 1,
             qPrintable(QString::number(TreeWidth(frame))));
  }

  // F6 goes tree, grid, live control, messages and round; Shift+F6 back; Ctrl+Tab as F6,
  // also from inside the message bar's tabs. The pane with the keyboard is framed and the
  // grid's current cell too.
  void f6WalksThePanesAndTheFocusIsMarked() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CLuventoLiveControlPanel* live = Dress(rig, frame);
    frame.resize(1200, 800);
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    const GUID gid = rig.CreateInstallation("Hall");
    Select(frame, gid);
    auto* grid = qobject_cast<CKelLuventoEditorView*>(frame.RightPane());
    QVERIFY(grid);
    CGroupTreeView& tree = frame.GroupTree();
    tree.setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&tree));

    CKelLuventoEditorMsgListBar& bar = frame.MessageBar();
    const CLuventoEditPaneFocusMark& mark = frame.PaneFocusMark();
    struct Step {
      QKeyCombination key;
      QWidget* focus;  // where the keys go
      QWidget* pane;   // what is framed
    } steps[] = {
        {Qt::Key_F6, grid, grid},
        {Qt::Key_F6, live, live},  // its controls are greyed (no box connected): the panel itself
        {Qt::Key_F6, &bar.LuventoList(), &bar.Tabs()},
        {Qt::CTRL | Qt::Key_Tab, &tree, &tree},  // Ctrl+Tab inside the tabs moves on all the same
        {Qt::SHIFT | Qt::Key_F6, &bar.LuventoList(), &bar.Tabs()},
        {Qt::SHIFT | Qt::Key_F6, live, live},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, grid, grid},
    };
    for (const Step& step : steps) {
      QTest::keyClick(QApplication::focusWidget(), step.key.key(), step.key.keyboardModifiers());
      QTRY_COMPARE(QApplication::focusWidget(), step.focus);
      QTRY_COMPARE(mark.MarkedPane(), step.pane);
      QVERIFY(mark.isVisible());
      QCOMPARE(mark.geometry(), QRect(step.pane->mapTo(&frame, QPoint(0, 0)), step.pane->size()));
      const QImage shown = frame.grab(mark.geometry()).toImage();
      QCOMPARE(QColor(shown.pixel(0, shown.height() / 2)), CLuventoEditVisualManager::FocusMark());
    }

    // In the grid (last step), Tab made a cell current: it is framed.
    const QModelIndex current = grid->currentIndex();
    QVERIFY(current.isValid());
    const QRect cell = grid->visualRect(current);
    const QImage cells = grid->viewport()->grab().toImage();
    QCOMPARE(QColor(cells.pixel(cell.left() + 1, cell.center().y())), CLuventoEditVisualManager::FocusMark());

    // A hidden pane is passed over.
    frame.findChild<QDockWidget*>("LiveControlBar")->hide();
    QTest::keyClick(grid, Qt::Key_F6);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&bar.LuventoList()));
  }
};

QTEST_MAIN(MainFramePanesTest)
#include "MainFramePanesTest.moc"
