// The group tree offscreen: node texts and images, the rebuild after the document's
// changes, selection switching the right pane and telling the views, in-place renaming,
// context menus and the Delete key, all gated by the edit right.
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QtTest>

#include "LoopbackBoxServer.h"
#include "ShellRig.h"
#include "app/UpdateMessage.h"
#include "ui/editor/KelLuventoEditorGridModel.h"
#include "ui/editor/KelLuventoEditorView.h"
#include "ui/shell/GroupTreeNodeMainGroup.h"
#include "ui/shell/GroupTreeNodeProject.h"
#include "ui/shell/GroupTreeView.h"
#include "ui/shell/KelLuventoEditorStartView.h"

using shell_test::RigOptions;
using shell_test::ShellRig;

namespace {

// What the tree told the document's other views, by update type.
std::vector<std::int32_t> TypesSince(const testing_support::RecordingObserver& observer, std::size_t from) {
  // Types are taken from index `from` to the end. A start at or past the end gives an empty list.
  std::vector<std::int32_t> out;
  for (std::size_t i = from; i < observer.updates.size(); ++i) out.push_back(observer.updates[i].type);
  return out;
}

// A right pane made by the application's factory.
class GridStandIn : public QWidget {
 public:
  GridStandIn(QWidget* parent, const GUID& installation) : QWidget(parent), installation(installation) {}
  GUID installation;
};

// The right pane as the program makes it: the installation's data point grid.
void UseTheDataPointGrid(ShellRig& rig, CMainFrame& frame) {
  // The factory holds the rig by reference, so the rig must outlive the frame that calls it.
  frame.SetRightPaneFactory([&rig](QWidget* parent, CKelLuventoEditorDoc& doc, const GUID& installation) {
    return new CKelLuventoEditorView(parent, doc, installation, &rig.app, &rig.userStore);
  });
}

}  // namespace

class GroupTreeTest : public QObject {
  Q_OBJECT

 private:
  // The menu name and the global position the frame was asked to open it at.
  struct Popup {
    QString name;
    QPoint at;
  };

  // Records the menus instead of opening them.
  static void RecordPopups(CMainFrame& frame, std::vector<Popup>& popups) {
    // The hook replaces opening the menu. The QMenu itself is not kept.
    frame.SetPopupHook([&popups](const QString& name, QMenu*, const QPoint& at) { popups.push_back({name, at}); });
  }
  static void RightClick(CGroupTreeView& tree, CGroupTreeNode* node) {
    // Clicks the centre of the node's label in viewport coordinates, where the tree expects the
    // click to land on the label.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.LabelRect(node).center());
  }
  // Returns null when no in-place editor is open, which the tests use to tell that editing was
  // refused.
  static QLineEdit* Editor(CGroupTreeView& tree) { return tree.viewport()->findChild<QLineEdit*>(); }

 private slots:
  void theInstallationSwatchFollowsAValueWrite() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    const GUID hall = rig.CreateInstallation("Hall");
    CLuventoInstallation& inst = *rig.doc.GetInstallations().Find(hall);
    auto swatch = [&] {
      // Samples pixel (12, 12) of the 16×16 icon, which is taken as the swatch's colour.
      const QImage image = tree.InstallationNode(hall)->icon(0).pixmap(QSize(16, 16)).toImage();
      return image.pixelColor(12, 12);
    };
    auto write = [&](int type, double value) {
      CLuventoDataPoint& point = *inst.GetDataPointByType(type);
      point.SetValue(value);
      // The value is sent and the document told of the change, which is the path that makes the
      // tree redraw the swatch.
      inst.SendDataPoint(point.GetGid());
      rig.doc.NotifyDataPointChanged(hall, point.GetGid());
    };
    write(LuventoTypeLightness, 100);
    write(LuventoTypeRed, 100);
    // Red at 100 with lightness at 100 gives full red. Adding blue at 100 gives magenta, and
    // lightness 0 turns the swatch black, so lightness scales the mixed colour.
    QCOMPARE(swatch(), QColor(255, 0, 0));
    write(LuventoTypeBlue, 100);
    QCOMPARE(swatch(), QColor(255, 0, 255));
    write(LuventoTypeLightness, 0);
    QCOMPARE(swatch(), QColor(0, 0, 0));
  }

  // Beside the swatch, whether the box is reached: not connected, online, not answering.
  void eachInstallationShowsItsAvailability() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    const GUID hall = rig.CreateInstallation("Hall");  // a port where nothing listens
    CLuventoInstallation& inst = *rig.doc.GetInstallations().Find(hall);
    auto shown = [&] {
      QTreeWidgetItem* node = tree.InstallationNode(hall);
      // Pixel (12, 3) is taken as the availability dot, separate from the swatch below it.
      const QColor dot = node->icon(0).pixmap(QSize(16, 16)).toImage().pixelColor(12, 3);
      return std::make_pair(node->toolTip(0), dot);
    };
    QCOMPARE(shown(), std::make_pair(QString("Hall: not connected"), QColor(150, 150, 150)));
    rig.doc.Connect();
    // The tree only picks up the new state on a tick, so each change is followed by one.
    frame.Tick();
    QCOMPARE(shown(), std::make_pair(QString("Hall: online"), QColor(0, 160, 0)));
    // With nothing listening, the send fails and returns false rather than no value.
    QCOMPARE(rig.host.SetAndSend(inst, LuventoTypeLightness, 50), std::optional<bool>(false));
    frame.Tick();
    QCOMPARE(shown(), std::make_pair(QString("Hall: not answering"), QColor(255, 0, 0)));
    // The box answers again: online, and the failure is said as past.
    const std::string failure = inst.GetLastRedLine();
    QVERIFY(!failure.empty());
    // The installation is pointed at a loopback server that answers at once, then reconnected, so
    // the next send succeeds.
    auto box = testing_support::LoopbackBoxServer::AnsweringAfter(std::chrono::milliseconds(0));
    inst.SetUrl(box.Url());
    QVERIFY(inst.Connect());
    QCOMPARE(rig.host.SetAndSend(inst, LuventoTypeLightness, 50), std::optional<bool>(true));
    frame.Tick();
    // The tooltip keeps the earlier failure text after the installation is back online.
    QCOMPARE(shown(), std::make_pair(QString::fromStdString("Hall: online; earlier: " + failure), QColor(0, 160, 0)));
  }

  void withoutAProjectTheRootSaysSo() {
    ShellRig rig(RigOptions{.withUsers = false, .openProject = false});
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    // Without a project the tree still has exactly one top node, carrying the message and no
    // children.
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.topLevelItem(0)->text(0), QString("No project opened!"));
    QCOMPARE(tree.topLevelItem(0)->childCount(), 0);
  }

  void projectWithoutInstallationsShowsOneExpandedSelectedNode() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    QCOMPARE(tree.topLevelItemCount(), 1);
    CGroupTreeNodeProject* project = tree.ProjectNode();
    QVERIFY(project);
    QCOMPARE(project->text(0), QString("Luvento project"));
    QCOMPARE(project->childCount(), 0);
    QVERIFY(project->isExpanded());
    QVERIFY(project->isSelected());
    QCOMPARE(tree.SelectedNode(), static_cast<CGroupTreeNode*>(project));
    QVERIFY(tree.GetSelectedInstallation().IsNull());
    QVERIFY(!project->icon(0).isNull());
    // The tree holds 8 shared images of 16×16 pixels each.
    QCOMPARE(CGroupTreeView::Images().size(), size_t(8));
    QCOMPARE(CGroupTreeView::Images()[0].size(), QSize(16, 16));
    // The tree's shape: buttons and lines at the root, labels that can be edited.
    QVERIFY(tree.rootIsDecorated());
    // Editing starts with a click on an already selected item, which is the path renamingInPlace
    // uses through editItem.
    QVERIFY(tree.editTriggers() & QAbstractItemView::SelectedClicked);
  }

  // The new installation's node is selected; a connected project stays connected, and
  // says so.
  void aCreatedInstallationIsSelectedAndJoinsTheConnection() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    UseTheDataPointGrid(rig, frame);
    const GUID first = rig.CreateInstallation("Hall");
    QCOMPARE(tree.GetSelectedInstallation(), first);
    rig.doc.Connect();
    QVERIFY(rig.doc.IsConnected());
    // The line count is taken after connecting, so exactly one new line is expected for the second
    // creation.
    const std::size_t lines = rig.host.lines.size();
    const GUID second = rig.CreateInstallation("Foyer");
    QVERIFY(!second.IsNull());
    CGroupTreeNodeProject* project = tree.ProjectNode();
    QCOMPARE(project->childCount(), 2);
    QCOMPARE(project->child(0)->text(0), QString("Hall"));
    QCOMPARE(project->child(1)->text(0), QString("Foyer"));
    QCOMPARE(tree.GetSelectedInstallation(), second);
    QVERIFY(project->isExpanded());
    auto* grid = qobject_cast<CKelLuventoEditorView*>(frame.RightPane());
    QVERIFY(grid);
    QCOMPARE(grid->GetInstallationGid(), second);
    // A new installation's grid shows 12 rows.
    QCOMPARE(grid->model()->rowCount(), 12);
    QVERIFY(rig.doc.IsConnected());
    QVERIFY(rig.doc.GetInstallations().AreAllConnected());
    QCOMPARE(rig.host.lines.size(), lines + 1);
    QCOMPARE(rig.host.lines.back().text,
             std::string("Installation 'Foyer' created and connected: the project stays connected."));
  }

  void selectingAnInstallationSwitchesTheRightPaneAndTellsTheViews() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    const GUID hall = rig.CreateInstallation("Hall");
    const GUID foyer = rig.CreateInstallation("Foyer");
    // The project is selected before the factory is set, so the start view is still shown and the
    // first installation selection below makes the first pane.
    tree.setCurrentItem(tree.ProjectNode());  // a created installation is selected
    std::vector<GUID> made;
    frame.SetRightPaneFactory([&made](QWidget* parent, CKelLuventoEditorDoc&, const GUID& installation) -> QWidget* {
      made.push_back(installation);
      return new GridStandIn(parent, installation);
    });
    testing_support::RecordingObserver views;
    rig.doc.AddObserver(&views);
    QPointer<QWidget> start = frame.RightPane();
    QVERIFY(frame.IsStartViewShown());

    tree.setCurrentItem(tree.InstallationNode(hall));
    QCOMPARE(made, std::vector<GUID>({hall}));
    // The start view was deleted when the first pane replaced it, which clears the QPointer.
    QVERIFY(start.isNull());
    auto* pane = dynamic_cast<GridStandIn*>(frame.RightPane());
    QVERIFY(pane);
    QCOMPARE(pane->installation, hall);
    QCOMPARE(TypesSince(views, 0), std::vector<std::int32_t>({CUpdateMessage::kShowInstallation}));
    QCOMPARE(views.updates.back().first, hall);

    // From one installation to the other: the old one loses the selection first.
    tree.setCurrentItem(tree.InstallationNode(foyer));
    // Index 1 skips the first kShowInstallation. Updates 1 and 2 are the switch to Foyer, and 3
    // and 4 below are the return to the project.
    QCOMPARE(TypesSince(views, 1),
             std::vector<std::int32_t>({CUpdateMessage::kSelectionLost, CUpdateMessage::kShowInstallation}));
    QCOMPARE(views.updates.back().first, foyer);
    QCOMPARE(dynamic_cast<GridStandIn*>(frame.RightPane())->installation, foyer);

    // Back on the project: the grid empties, the pane stays.
    tree.setCurrentItem(tree.ProjectNode());
    QCOMPARE(TypesSince(views, 3),
             std::vector<std::int32_t>({CUpdateMessage::kSelectionLost, CUpdateMessage::kProjectSelected}));
    // Returning to the project does not replace the pane: the factory's pane stays.
    QVERIFY(dynamic_cast<GridStandIn*>(frame.RightPane()));
    rig.doc.RemoveObserver(&views);
  }

  void theDataPointGridFollowsTheSelection() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    UseTheDataPointGrid(rig, frame);
    const GUID hall = rig.CreateInstallation("Hall");
    const GUID foyer = rig.CreateInstallation("Foyer");
    tree.setCurrentItem(tree.InstallationNode(hall));
    auto* grid = qobject_cast<CKelLuventoEditorView*>(frame.RightPane());
    QVERIFY(grid);
    QCOMPARE(grid->GetInstallationGid(), hall);
    QCOMPARE(grid->model()->rowCount(), 12);
    tree.setCurrentItem(tree.InstallationNode(foyer));
    grid = qobject_cast<CKelLuventoEditorView*>(frame.RightPane());
    QCOMPARE(grid->GetInstallationGid(), foyer);
    // The frame's "Copy" is the grid's, under the grid's rule.
    grid->UpdateCommandUI();
    // The frame reports the grid's state for this command, whatever that state is.
    QCOMPARE(frame.IsCommandEnabled(57634), grid->IsCommandEnabled(57634));
    grid->setCurrentIndex(grid->model()->index(0, 2));
    // Selecting a value cell in row 0 is what makes the grid enable the command.
    grid->selectionModel()->select(grid->model()->index(0, 2), QItemSelectionModel::ClearAndSelect);
    grid->UpdateCommandUI();
    QVERIFY(grid->IsCommandEnabled(57634));
    QVERIFY(frame.IsCommandEnabled(57634));
    QVERIFY(frame.ExecuteCommand(57634));
    // Back on the project node the grid stays and is empty.
    tree.setCurrentItem(tree.ProjectNode());
    // The same grid object stays in the pane and is only emptied.
    QCOMPARE(frame.RightPane(), static_cast<QWidget*>(grid));
    QCOMPARE(grid->model()->rowCount(), 0);
  }

  void clicksOnEmptySpaceOrCtrlOnTheSelectedNodeKeepTheSelection() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    frame.SetRightPaneFactory([](QWidget* parent, CKelLuventoEditorDoc&, const GUID& installation) -> QWidget* {
      return new GridStandIn(parent, installation);
    });
    const GUID hall = rig.CreateInstallation("Hall");
    frame.resize(900, 640);
    frame.show();
    // Mouse clicks need real geometry, so the frame is shown and the test waits until it is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CGroupTreeNode* node = tree.InstallationNode(hall);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.LabelRect(node).center());
    QCOMPARE(tree.GetSelectedInstallation(), hall);
    testing_support::RecordingObserver views;
    rig.doc.AddObserver(&views);

    // A point 5 pixels above the viewport's bottom. With one installation no row reaches it, which
    // the next line checks.
    const QPoint empty(tree.viewport()->width() / 2, tree.viewport()->height() - 5);
    QVERIFY(!tree.itemAt(empty));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, empty);
    // The observer was added after the first click, so an empty list below means none of the three
    // gestures told the views anything.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::ControlModifier, tree.LabelRect(node).center());
    QTest::keyClick(&tree, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(tree.GetSelectedInstallation(), hall);
    QCOMPARE(tree.SelectedNode(), node);
    QVERIFY(views.updates.empty());
    // Both commands stay enabled while the installation remains selected.
    QVERIFY(frame.IsCommandEnabled(33018));
    QVERIFY(frame.IsCommandEnabled(33016));
    rig.doc.RemoveObserver(&views);
  }

  void withoutAFactoryTheStartViewStays() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    const GUID hall = rig.CreateInstallation("Hall");
    // Without a factory, selecting an installation keeps the start view, while the frame still
    // reports the selection.
    frame.GroupTree().setCurrentItem(frame.GroupTree().InstallationNode(hall));
    QVERIFY(frame.IsStartViewShown());
    QVERIFY(qobject_cast<CKelLuventoEditorStartView*>(frame.RightPane()));
    QCOMPARE(frame.GetSelectedInstallation(), hall);
  }

  void renamingInPlace() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    frame.show();
    CGroupTreeView& tree = frame.GroupTree();
    const GUID hall = rig.CreateInstallation("Hall");
    CGroupTreeNode* node = tree.InstallationNode(hall);
    tree.setCurrentItem(node);
    // editItem opens the line editor inside the viewport, where the Editor helper looks for it.
    tree.editItem(node);
    QLineEdit* editor = Editor(tree);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("Hall"));
    editor->setText("Main hall");
    QTest::keyClick(editor, Qt::Key_Return);
    // The commit may be handled after the key event returns, so the check retries.
    QTRY_COMPARE(rig.doc.GetInstallations().Find(hall)->GetName(), std::string("Main hall"));
    QCOMPARE(node->text(0), QString("Main hall"));

    // An empty text leaves the name as it was.
    tree.editItem(node);
    editor = Editor(tree);
    QVERIFY(editor);
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Return);
    // An empty commit closes the editor and keeps both the stored name and the label.
    QTRY_VERIFY(!Editor(tree));
    QCOMPARE(rig.doc.GetInstallations().Find(hall)->GetName(), std::string("Main hall"));
    QCOMPARE(node->text(0), QString("Main hall"));

    // Typing stays within the installation dialog's bound.
    tree.editItem(node);
    editor = Editor(tree);
    QVERIFY(editor);
    editor->selectAll();
    // Thirty characters more than the limit are typed over the selected text. The editor must stop
    // at exactly kTextLimit.
    QTest::keyClicks(editor, QString(CLuventoInstallationDialogData::kTextLimit + 30, QChar('n')));
    QCOMPARE(editor->text().size(), CLuventoInstallationDialogData::kTextLimit);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(rig.doc.GetInstallations().Find(hall)->GetName().size(),
                 std::size_t(CLuventoInstallationDialogData::kTextLimit));
    // A rename marks the document as changed.
    QVERIFY(rig.doc.HasUnsavedChanges());

    // The project's label is never edited.
    tree.editItem(tree.ProjectNode());
    QVERIFY(!Editor(tree));
  }

  void withoutTheRightNoRenamingAndNoMenus() {
    ShellRig rig(RigOptions{.withUsers = true});
    CMainFrame& frame = rig.MakeFrame();
    frame.show();
    CGroupTreeView& tree = frame.GroupTree();
    // One user creates the installation, then a second user logs in, and that second user has no
    // edit right.
    QVERIFY(rig.LoginAndWait("anna"));
    const GUID hall = rig.CreateInstallation("Hall");
    QVERIFY(rig.LoginAndWait("bert"));
    QVERIFY(!rig.app.GetMayEdit());
    CGroupTreeNode* node = tree.InstallationNode(hall);
    tree.setCurrentItem(node);
    tree.editItem(node);
    QVERIFY(!Editor(tree));
    // Even a label edit that arrives anyway changes nothing.
    node->setData(0, Qt::EditRole, QString("Sneaky"));
    QCOMPARE(rig.doc.GetInstallations().Find(hall)->GetName(), std::string("Hall"));

    std::vector<Popup> popups;
    RecordPopups(frame, popups);
    RightClick(tree, node);
    tree.setCurrentItem(tree.ProjectNode());
    RightClick(tree, tree.ProjectNode());
    // Neither the installation node nor the project node opens a menu without the right.
    QVERIFY(popups.empty());
  }

  void rightClickOpensTheSelectedNodesMenuOnly() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    frame.show();
    CGroupTreeView& tree = frame.GroupTree();
    const GUID hall = rig.CreateInstallation("Hall");
    tree.setCurrentItem(tree.ProjectNode());
    std::vector<Popup> popups;
    RecordPopups(frame, popups);

    // The project node is selected: a right click on the installation opens nothing and
    // selects nothing.
    CGroupTreeNode* node = tree.InstallationNode(hall);
    // A right click neither changes the selection nor opens the menu of a node that is not
    // selected.
    RightClick(tree, node);
    QVERIFY(popups.empty());
    QVERIFY(tree.ProjectNode()->isSelected());

    RightClick(tree, tree.ProjectNode());
    QCOMPARE(popups.size(), size_t(1));
    QCOMPARE(popups[0].name, QString("ProjectNodeMenu"));

    tree.setCurrentItem(node);
    RightClick(tree, node);
    QCOMPARE(popups.size(), size_t(2));
    QCOMPARE(popups[1].name, QString("InstallationMenu"));
    // The menu opens at the label's centre, mapped to global coordinates.
    QCOMPARE(popups[1].at, tree.viewport()->mapToGlobal(tree.LabelRect(node).center()));

    // Beside the label (on the row's empty part) nothing opens.
    const QRect label = tree.LabelRect(node);
    // A click two pixels from the viewport's right edge hits the row but not the label.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, QPoint(tree.viewport()->width() - 2, label.center().y()));
    QCOMPARE(popups.size(), size_t(2));
  }

  void contextMenusCarryTheDocumentsCommands() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    // Each context menu must carry exactly these command ids in this order.
    QCOMPARE(shell_test::MenuIds(frame.ContextMenu("ProjectNodeMenu")), QList<unsigned>({33014}));
    QCOMPARE(shell_test::MenuIds(frame.ContextMenu("InstallationMenu")), QList<unsigned>({33014, 33018, 33016}));
    QCOMPARE(shell_test::MenuIds(frame.ContextMenu("GroupAddressMenu")), QList<unsigned>({32785, 32786}));
    QCOMPARE(shell_test::MenuIds(frame.ContextMenu("AccessRightsMenu")),
             QList<unsigned>({32856, 32857, 32858, 32859}));
    // An unknown menu name gives null rather than an empty menu.
    QVERIFY(!frame.ContextMenu("Nothing"));
  }

  void deleteKeyPostsDeleteInstallation() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    frame.show();
    CGroupTreeView& tree = frame.GroupTree();
    const GUID hall = rig.CreateInstallation("Hall");
    rig.CreateInstallation("Foyer");
    tree.setCurrentItem(tree.InstallationNode(hall));
    // The rig's interface answers yes to the confirmation box.
    rig.ui.answer = ILuventoDocUserInterface::kYes;
    QTest::keyClick(&tree, Qt::Key_Delete);
    // Posted: nothing happened yet.
    QCOMPARE(rig.doc.GetInstallations().GetCount(), 2);
    QTRY_COMPARE(rig.doc.GetInstallations().GetCount(), 1);
    QCOMPARE(rig.ui.boxes.back(), std::string("Delete installation 'Hall'?"));
    QVERIFY(!tree.InstallationNode(hall));
    QCOMPARE(tree.ProjectNode()->childCount(), 1);
    // Once the installation is deleted, the project node is selected.
    QVERIFY(tree.ProjectNode()->isSelected());

    // On the project node the command is posted too, but its rule stops it.
    const std::size_t asked = rig.ui.boxes.size();
    QTest::keyClick(&tree, Qt::Key_Delete);
    // The short wait lets the posted command run. No box and an unchanged count show the rule
    // refused it.
    QTest::qWait(20);
    QCOMPARE(rig.ui.boxes.size(), asked);
    QCOMPARE(rig.doc.GetInstallations().GetCount(), 1);
  }

  void deletingTheSelectedNodeSelectsTheOneAbove() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    const GUID hall = rig.CreateInstallation("Hall");
    const GUID foyer = rig.CreateInstallation("Foyer");
    tree.setCurrentItem(tree.InstallationNode(foyer));
    testing_support::RecordingObserver views;
    rig.doc.AddObserver(&views);
    // Deleting the selected Foyer moves the selection to Hall above it: the views hear
    // kSelectionLost first, then kShowInstallation for Hall.
    tree.DeleteNode(tree.InstallationNode(foyer));
    QVERIFY(!tree.InstallationNode(foyer));
    QCOMPARE(tree.GetSelectedInstallation(), hall);
    QCOMPARE(TypesSince(views, 0),
             std::vector<std::int32_t>({CUpdateMessage::kSelectionLost, CUpdateMessage::kShowInstallation}));
    // An unselected node just goes.
    tree.setCurrentItem(tree.ProjectNode());
    tree.DeleteNode(tree.InstallationNode(hall));
    QCOMPARE(tree.ProjectNode()->childCount(), 0);
    // Deleting an unselected node leaves the project node selected.
    QVERIFY(tree.ProjectNode()->isSelected());
    rig.doc.RemoveObserver(&views);
  }

  // Shift+F10 and the Menu key open the selected node's menu; a keyboard context-menu
  // event (the window system's copy of the Menu key) opens it no second time.
  void theKeyboardOpensTheSelectedNodesMenu() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    frame.show();
    CGroupTreeView& tree = frame.GroupTree();
    const GUID hall = rig.CreateInstallation("Hall");
    std::vector<Popup> popups;
    RecordPopups(frame, popups);
    struct Case {
      CGroupTreeNode* node;
      const char* menu;
    } cases[] = {{tree.ProjectNode(), "ProjectNodeMenu"}, {tree.InstallationNode(hall), "InstallationMenu"}};
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_F10, Qt::ShiftModifier},
                                                              {Qt::Key_Menu, Qt::NoModifier}};
    // Two keys times two nodes gives four cases. Each must open exactly one menu at the label's
    // bottom-left corner, in global coordinates.
    for (const auto& [key, modifiers] : keys)
      for (const Case& c : cases) {
        tree.setCurrentItem(c.node);
        popups.clear();
        QTest::keyClick(&tree, key, modifiers);
        QCOMPARE(popups.size(), size_t(1));
        QCOMPARE(popups[0].name, QString(c.menu));
        QCOMPARE(popups[0].at, tree.viewport()->mapToGlobal(tree.LabelRect(c.node).bottomLeft()));
      }
    popups.clear();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), QPoint(1, 1));
    // This event is sent straight to the viewport, as a window system would after the Menu key,
    // and must not open a second menu.
    QApplication::sendEvent(tree.viewport(), &event);
    QVERIFY(popups.empty());
  }

  // A lightness typed into the grid changes the swatch at once.
  void aValueTypedIntoTheGridChangesTheSwatch() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    UseTheDataPointGrid(rig, frame);
    const GUID hall = rig.CreateInstallation("Hall");
    CLuventoInstallation& inst = *rig.doc.GetInstallations().Find(hall);
    inst.GetDataPointByType(LuventoTypeRed)->SetValue(100);
    inst.GetDataPointByType(LuventoTypeLightness)->SetValue(100);
    tree.setCurrentItem(tree.InstallationNode(hall));
    auto* grid = qobject_cast<CKelLuventoEditorView*>(frame.RightPane());
    QVERIFY(grid);
    auto swatch = [&] {
      return tree.InstallationNode(hall)->icon(0).pixmap(QSize(16, 16)).toImage().pixelColor(12, 12);
    };
    QCOMPARE(swatch(), QColor(255, 0, 0));
    int row = 0;
    while (inst.GetDataPointAt(row)->GetLuventoType() != LuventoTypeLightness) ++row;
    // The value is written as text, as the editor would, through the model's edit role.
    QVERIFY(grid->model()->setData(grid->model()->index(row, CKelLuventoEditorGridModel::kValue), "0", Qt::EditRole));
    QCOMPARE(swatch(), QColor(0, 0, 0));
    QVERIFY2(rig.doc.HasUnsavedChanges(), "the change waits for its save");
    // The title only refreshes on a command UI update: "*" after the name marks unsaved changes,
    // and saving removes it.
    frame.UpdateCommandUI();
    QVERIFY2(frame.windowTitle().startsWith("Office* - "), qPrintable(frame.windowTitle()));
    QCOMPARE(rig.doc.Save(), S_OK);
    frame.UpdateCommandUI();
    QVERIFY2(frame.windowTitle().startsWith("Office - "), qPrintable(frame.windowTitle()));
  }

  void vanishedInstallationShowsQuestionMarks() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    const GUID hall = rig.CreateInstallation("Hall");
    CGroupTreeNode* node = tree.InstallationNode(hall);
    // The installation is removed without notifying the tree, so the node outlives it.
    rig.doc.GetInstallations().Remove(hall);  // behind the tree's back
    frame.RedrawGroupTree();
    QCOMPARE(node->text(0), QString("???"));
    QString text;
    QVERIFY(!node->GetEditText(&text));
  }

  void editingAnInstallationRedrawsItsName() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    const GUID hall = rig.CreateInstallation("Hall");
    tree.setCurrentItem(tree.InstallationNode(hall));
    // The rig's interface supplies this name when the command asks for input, and the tree must
    // redraw the node with it.
    rig.ui.installationInput.name = "Great hall";
    QVERIFY(frame.ExecuteCommand(33018));
    QVERIFY(rig.ui.treeRedraws > 0);
    QCOMPARE(tree.InstallationNode(hall)->text(0), QString("Great hall"));
  }

  void closingTheProjectEmptiesTheTree() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    rig.CreateInstallation("Hall");
    // Closing the project turns the tree back into the single placeholder node.
    rig.doc.CloseProject();
    QCOMPARE(frame.GroupTree().topLevelItemCount(), 1);
    QCOMPARE(frame.GroupTree().ProjectNode()->text(0), QString("No project opened!"));
    QCOMPARE(frame.GroupTree().ProjectNode()->childCount(), 0);
  }
};

// QTEST_MAIN supplies main, creating the application and running every private slot.
QTEST_MAIN(GroupTreeTest)
#include "GroupTreeTest.moc"
