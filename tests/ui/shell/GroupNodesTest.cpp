// The tree's Groups node offscreen: each group with its state by the group rule, following
// its members; renamed in place, switched and deleted from its menu and the Delete key with
// the edit right; a viewer sees the groups and changes nothing.
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

#include "ShellRig.h"
#include "app/LuventoGroupService.h"
#include "ui/shell/GroupTreeNodeGroup.h"
#include "ui/shell/GroupTreeNodeGroups.h"
#include "ui/shell/GroupTreeNodeProject.h"
#include "ui/shell/GroupTreeView.h"

using shell_test::RigOptions;
using shell_test::ShellRig;

namespace {

QAction* ActionNamed(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

void SetLightness(ShellRig& rig, const GUID& installation, double value) {
  CLuventoInstallation& inst = *rig.doc.GetInstallations().Find(installation);
  CLuventoDataPoint& point = *inst.GetDataPointByType(LuventoTypeLightness);
  point.SetValue(value);
  rig.doc.NotifyDataPointChanged(installation, point.GetGid());
}

}  // namespace

class GroupNodesTest : public QObject {
  Q_OBJECT

 private slots:
  void eachGroupShowsItsStateAndFollowsItsMembers() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    CLuventoGroupService groups(rig.doc, rig.host, rig.clock);
    tree.SetGroups(&groups);
    const GUID hall = rig.CreateInstallation("Hall");
    const GUID foyer = rig.CreateInstallation("Foyer");
    QCOMPARE(groups.Change([&](CLuventoGroupBook& book) {
      return book.Groups().Add({"Ground", {hall, foyer}, {}});
    }),
             std::string());
    tree.Rebuild();
    CGroupTreeNodeGroups* node = tree.GroupsNode();
    QVERIFY(node);
    QCOMPARE(node->text(0), QString("Groups"));
    QCOMPARE(node->parent(), static_cast<QTreeWidgetItem*>(tree.ProjectNode()));
    QCOMPARE(node->childCount(), 1);
    QCOMPARE(node->child(0)->text(0), QString("Ground (unavailable)"));
    // Installation nodes are found as before.
    QVERIFY(tree.InstallationNode(hall));

    rig.doc.Connect();
    tree.RedrawGroupTree();
    QCOMPARE(node->child(0)->text(0), QString("Ground (off)"));
    SetLightness(rig, hall, 40);
    SetLightness(rig, foyer, 40);
    QCOMPARE(node->child(0)->text(0), QString("Ground (on, 40 %)"));
    // A member changed on its own: mixed.
    SetLightness(rig, foyer, 70);
    QCOMPARE(node->child(0)->text(0), QString("Ground (on, mixed)"));
    rig.doc.Disconnect();
  }

  void renameMenuAndDeleteKeyNeedTheEditRight() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    frame.show();
    CGroupTreeView& tree = frame.GroupTree();
    CLuventoGroupService groups(rig.doc, rig.host, rig.clock);
    tree.SetGroups(&groups);
    const GUID hall = rig.CreateInstallation("Hall");
    QCOMPARE(groups.Change([&](CLuventoGroupBook& book) {
      return book.Groups().Add({"Ground", {hall}, {}});
    }),
             std::string());
    tree.Rebuild();
    QVERIFY(rig.app.GetMayEdit());
    const GUID ground = groups.Book().Groups().Find("Ground")->gid;
    auto* node = static_cast<CGroupTreeNodeGroup*>(tree.GroupNode(ground));
    QVERIFY(node);

    // In place: the label edits the bare name.
    QString text;
    QVERIFY(node->GetEditText(&text));
    QCOMPARE(text, QString("Ground"));
    node->setData(0, Qt::EditRole, QString("Lobby"));
    QVERIFY(groups.Book().Groups().Find("Lobby"));
    QVERIFY(node->text(0).startsWith("Lobby ("));

    // The menu acts on the group: one line for the group, the member's box as always.
    QStringList seen;
    frame.SetPopupHook([&](const QString& name, QMenu* menu, const QPoint&) {
      seen << name;
      for (QAction* action : menu->actions()) seen << action->text() + (action->isEnabled() ? "" : " (off)");
      if (QAction* off = ActionNamed(menu, "O&ff")) off->trigger();
    });
    tree.setCurrentItem(node);
    node->OnContextMenu({});
    QCOMPARE(seen.front(), QString("GroupMenu"));
    QVERIFY(seen.contains("&Recall scene (off)"));  // no scene stored from it yet
    const auto lines = rig.host.Texts();
    QVERIFY(std::find(lines.begin(), lines.end(), "Group \"Lobby\": lightness 0 on 1 installation, 1 not reached") !=
            lines.end());

    // The Groups node's menu makes a new group, its name ready to be typed.
    frame.SetPopupHook([&](const QString&, QMenu* menu, const QPoint&) { ActionNamed(menu, "&New group")->trigger(); });
    tree.GroupsNode()->OnContextMenu({});
    QVERIFY(groups.Book().Groups().Find("New group"));
    QCOMPARE(tree.GroupsNode()->childCount(), 2);

    // The Delete key deletes the selected group, not an installation.
    tree.setCurrentItem(tree.GroupNode(ground));
    QTest::keyClick(&tree, Qt::Key_Delete);
    QVERIFY(!groups.Book().Groups().Find("Lobby"));
    QVERIFY(!tree.GroupNode(ground));
    QCOMPARE(rig.doc.GetInstallations().GetCount(), 1);
  }

  void aViewerSeesTheGroupsAndChangesNothing() {
    ShellRig rig(RigOptions{.withUsers = true});
    CMainFrame& frame = rig.MakeFrame();
    CGroupTreeView& tree = frame.GroupTree();
    CLuventoGroupService groups(rig.doc, rig.host, rig.clock);
    tree.SetGroups(&groups);
    QCOMPARE(groups.Change([&](CLuventoGroupBook& book) {
      return book.Groups().Add({"Ground", {}, {}});
    }),
             std::string());
    tree.Rebuild();
    QVERIFY(!rig.app.GetMayEdit());
    auto* node = static_cast<CGroupTreeNodeGroup*>(tree.GroupNode(groups.Book().Groups().Find("Ground")->gid));
    QVERIFY(node);
    QVERIFY(!node->GetEditText(nullptr));
    QStringList enabled;
    frame.SetPopupHook([&](const QString&, QMenu* menu, const QPoint&) {
      for (QAction* action : menu->actions())
        if (action->isEnabled() && !action->isSeparator()) enabled << action->text();
    });
    node->OnContextMenu({});
    tree.GroupsNode()->OnContextMenu({});
    QCOMPARE(enabled, QStringList());
    node->Delete();
    QVERIFY(groups.Book().Groups().Find("Ground"));
  }
};

QTEST_MAIN(GroupNodesTest)
#include "GroupNodesTest.moc"
