// The main frame offscreen: its menus and commands with their enabling rules, the
// placement kept in the user store, the quit question, the message bar's state, the help
// document, the timer's tick and the right pane.
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ShellRig.h"
#include "app/LuventoDocCommands.h"
#include "messages/LuventoArchiveSettings.h"
#include "messages/LuventoMessageOutput.h"
#include "ui/common/KelMessageBox.h"
#include "ui/messages/KelLuventoEditorMsgCommands.h"
#include "ui/messages/KelLuventoEditorMsgListBar.h"
#include "ui/messages/KelLuventoEditorMsgListCtrl.h"
#include "ui/messages/KelLuventoEditorMsgListModel.h"
#include "ui/shell/GroupTreeNode.h"
#include "ui/shell/GroupTreeView.h"
#include "ui/shell/KelLuventoEditorStartView.h"
#include "ui/shell/LuventoEditHelp.h"
#include "ui/shell/LuventoEditLogoMenu.h"
#include "ui/shell/LuventoEditUserPane.h"

using shell_test::MenuIds;
using shell_test::RigOptions;
using shell_test::ShellRig;

// Each slot builds its own ShellRig, so document, user store and port start fresh for every test.
// Frames come from rig.MakeFrame(), or are built on the stack where a message output must be
// passed in; that output is declared first so it outlives the frame.
class MainFrameTest : public QObject {
  Q_OBJECT

 private:
  static QString Stored(ShellRig& rig, const char* section, const char* value) {
    return QString::fromStdString(rig.userStore.ReadText(section, value, "<none>"));
  }

 private slots:
  void menusCarryEveryCommandInOrder() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    const QList<QMenu*> menus = frame.Menus();
    // Exactly five top-level menus, in this order.
    QCOMPARE(menus.size(), 5);
    QStringList titles;
    for (QMenu* m : menus) titles << m->title();
    QCOMPARE(titles, QStringList({"&File", "&Edit", "&Options", "&View", "&Help"}));
    // Each list gives a menu's entries in order, zeros included, as MenuIds reports them, so any
    // added, dropped or moved item changes the comparison.
    QCOMPARE(MenuIds(menus[0]),
             QList<unsigned>({32772, 32773, 0, 57603, 0, 32797, 32808, 0, 32800, 57606, 0, 57665}));
    QCOMPARE(MenuIds(menus[1]), QList<unsigned>({33014, 33018, 33016, 0, 57643, 0, 57634, 57637}));
    QCOMPARE(MenuIds(menus[2]), QList<unsigned>({32782, 32783, 0, 32882, 0, 32781}));
    QCOMPARE(MenuIds(menus[3]), QList<unsigned>({32784, 32787, 32788, 0, 59392, 59393}));
    QCOMPARE(MenuIds(menus[4]), QList<unsigned>({57670, 0, 57664}));
    // The text checks below tie some ids to commands: 32772 is login, 32773 logout, 32797 Projects
    // and 57603 Save.
    QCOMPARE(frame.Action(32772)->text(), QString("User &login"));
    QCOMPARE(frame.Action(32773)->text(), QString("User log&out"));
    QCOMPARE(frame.Action(32797)->text(), QString("&Projects..."));
    QCOMPARE(frame.Action(57603)->text(), QString("&Save"));
    QCOMPARE(frame.Action(57603)->shortcut(), QKeySequence("Ctrl+S"));
    // Help and Redo carry their key inside the text after a tab, while Save's Ctrl+S is a real
    // shortcut on the action.
    QCOMPARE(frame.Action(57670)->text(), QString("&Help...\tF1"));
    QCOMPARE(frame.Action(57643)->text(), QString("&Redo\tCtrl+Y"));
    // An id with no action has no QAction, counts as disabled and cannot be executed.
    QVERIFY(frame.Action(12345) == nullptr);
    QVERIFY(!frame.IsCommandEnabled(12345));
    QVERIFY(!frame.ExecuteCommand(12345));
  }

  // Alt+F, P must open Projects, never Print setup because Projects is greyed: every item
  // of a menu has a letter, and no two items of a menu share one.
  void everyMenuItemHasALetterOfItsOwn() {
    ShellRig rig;
    CLuventoArchiveSettings archiveSettings;
    archiveSettings.Read(rig.userStore);
    // Built directly rather than through MakeFrame so the frame gets a message output, which adds
    // an item to the Options menu (see optionsMenuHasTheTelegramSwitchWithAMessageOutput); that
    // item's letter is checked as well.
    CLuventoMessageOutput output(archiveSettings, [] { return nullptr; });
    CMainFrame frame(rig.doc, rig.app, rig.userStore, rig.Port(), &output);
    // StartTimer(0) leaves the timer inactive (see timerRunsEveryFiftyMillisecondsUntilStopped),
    // so no tick runs while the menus are read.
    frame.StartTimer(0);
    for (QMenu* menu : frame.Menus()) {
      QMap<int, QString> taken;
      for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        // mnemonic() gives Alt plus the letter after '&' in the text; an empty sequence means the
        // item has no letter.
        const QKeySequence letter = QKeySequence::mnemonic(action->text());
        QVERIFY2(!letter.isEmpty(), qPrintable(menu->title() + " " + action->text()));
        const int key = letter[0].key();
        QVERIFY2(!taken.contains(key), qPrintable(action->text() + " and " + taken.value(key)));
        // The map keys on the letter's key code and keeps the first item's text, so a clash
        // message names both items.
        taken[key] = action->text();
      }
    }
    // Projects must own P even though it is greyed here, because no one holds the right in this
    // test's setup.
    QCOMPARE(QKeySequence::mnemonic(frame.Action(ID_ORGANIZE_PROJECTS)->text()), QKeySequence(Qt::ALT | Qt::Key_P));
  }

  // Greyed for want of the edit right, a command says how to get it, and so does the
  // status bar; once someone with the right is logged in, the tips are the commands' own.
  void greyedCommandsSayToLogInFirst() {
    // withUsers puts users into the store with nobody logged in, so nobody holds the edit right,
    // as documentCommandsWithoutTheRight confirms through GetMayEdit.
    ShellRig rig(RigOptions{.withUsers = true});
    CMainFrame& frame = rig.MakeFrame();
    // Giving Projects an organizer leaves the edit right as its only missing condition (see
    // projectsCommandNeedsTheRightAndTheOrganizer).
    frame.SetOpenOrganizer([] {});
    // Carries the enabling rules and tips over to the actions and the status bar before they are
    // read.
    frame.UpdateCommandUI();
    auto* pane = frame.statusBar()->findChild<QLabel*>("MessagePane");
    QVERIFY(pane);
    const QString hint = QStringLiteral("Log in first: File > User login");
    QCOMPARE(pane->text(), hint);
    QCOMPARE(frame.UserPaneText(), QString("Not registered"));
    for (unsigned id : {ID_LUVENTO_NEW_INSTALLATION, ID_ORGANIZE_PROJECTS, ID_LUVENTO_SETTINGS}) {
      QVERIFY(!frame.Action(id)->isEnabled());
      QCOMPARE(frame.Action(id)->toolTip(), hint);
      QCOMPARE(frame.Action(id)->statusTip(), hint);
    }
    // Without visible menu tooltips the hint on a greyed item would never be seen.
    QVERIFY(frame.Menus().front()->toolTipsVisible());
    // Commands that need no right keep their own tips.
    QCOMPARE(frame.Action(ID_USER_LOGIN)->toolTip(), QString("User login"));

    // Anna holds the right: the command is enabled, its tooltip is its own text, its status tip is
    // emptied and the pane goes back to "Ready".
    QVERIFY(rig.LoginAndWait("anna"));
    QVERIFY(frame.Action(ID_LUVENTO_NEW_INSTALLATION)->isEnabled());
    QCOMPARE(frame.Action(ID_LUVENTO_NEW_INSTALLATION)->toolTip(), QString("Create installation"));
    QCOMPARE(frame.Action(ID_LUVENTO_NEW_INSTALLATION)->statusTip(), QString());
    QCOMPARE(pane->text(), QString("Ready"));

    // Logged in without the right: the tip names the user.
    QVERIFY(rig.LoginAndWait("bert"));
    // Bert is logged in but lacks the right, so the command greys again and the status pane shows
    // the same tip as the action.
    QVERIFY(!frame.Action(ID_LUVENTO_NEW_INSTALLATION)->isEnabled());
    QVERIFY2(frame.Action(ID_LUVENTO_NEW_INSTALLATION)->toolTip().contains("\"bert\" may not change the project"),
             qPrintable(frame.Action(ID_LUVENTO_NEW_INSTALLATION)->toolTip()));
    QCOMPARE(pane->text(), frame.Action(ID_LUVENTO_NEW_INSTALLATION)->toolTip());
  }

  void optionsMenuHasTheTelegramSwitchWithAMessageOutput() {
    ShellRig rig;
    CLuventoArchiveSettings archiveSettings;
    archiveSettings.Read(rig.userStore);
    CLuventoMessageOutput output(archiveSettings, [] { return nullptr; });
    CMainFrame frame(rig.doc, rig.app, rig.userStore, rig.Port(), &output);
    frame.StartTimer(0);
    // 32806 appears after the first separator only in a frame built with a message output; compare
    // the Options list in menusCarryEveryCommandInOrder.
    QCOMPARE(MenuIds(frame.Menus()[2]), QList<unsigned>({32782, 32783, 0, 32806, 32882, 0, 32781}));
    // The application's messages reach the bar while the frame lives.
    output.AddSystemMessage("Hello", 0);
    // The added message is the only row of the System list.
    QCOMPARE(frame.MessageBar().SystemList().Model().rowCount(), 1);
  }

  // A command whose handler fails and says nothing in the frame's messages (this rig's
  // document tells its own lines elsewhere) leaves a red System line in the bar with the
  // command and the code.
  void aFailingCommandPutsARedSystemLineWithItsCode() {
    ShellRig rig;
    // The project opened, so the report command is allowed.
    QCOMPARE(rig.opened, S_OK);
    // Pointing the report into folders that do not exist makes the report command's handler fail.
    rig.settings.reportHtmlPath = (rig.data.Path() / "no" / "such" / "folder").string();
    CLuventoArchiveSettings archiveSettings;
    archiveSettings.Read(rig.userStore);
    CLuventoMessageOutput output(archiveSettings, [] { return nullptr; });
    CMainFrame frame(rig.doc, rig.app, rig.userStore, rig.Port(), &output);
    frame.StartTimer(0);
    // ExecuteCommand still returns true because the command was allowed and ran; the failure shows
    // only as the message line.
    QVERIFY(frame.ExecuteCommand(ID_LUVENTO_REPORT));
    const auto& model = frame.MessageBar().SystemList().Model();
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex text = model.index(0, CKelLuventoEditorMsgListModel::ColumnText);
    // The line names the command's id, so ID_LUVENTO_REPORT is 32800 here, followed by the
    // handler's failure code in hex.
    QCOMPARE(text.data().toString(), QString("Command 32800 failed: 0x80004005"));
    QCOMPARE(text.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  }

  void toolbarsAndStatusBarPanes() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    // Shown so that visibility reflects the frame's own choice: main toolbar on, second toolbar
    // off.
    frame.show();
    QVERIFY(frame.MainToolBar().isVisible());
    QVERIFY(!frame.SecondToolBar().isVisible());
    QVERIFY(!frame.MainToolBar().actions().isEmpty());
    auto* user = frame.statusBar()->findChild<CLuventoEditUserPane*>();
    QVERIFY(user);
    // The user pane in the status bar has a width of 250 pixels.
    QCOMPARE(user->width(), 250);
    QVERIFY(frame.statusBar()->findChild<QLabel*>("MessagePane"));
    for (const char* pane : {"CAPPane", "NUMPane", "SCRLPane"}) QVERIFY(frame.statusBar()->findChild<QLabel*>(pane));
    // "Toolbar" and "Status bar" switch them and show their state.
    QVERIFY(frame.ExecuteCommand(59392));
    QVERIFY(!frame.MainToolBar().isVisible());
    // The action's check mark follows the toolbar's visibility, and likewise for the status bar
    // below.
    QVERIFY(!frame.Action(59392)->isChecked());
    QVERIFY(frame.ExecuteCommand(59393));
    QVERIFY(!frame.statusBar()->isVisible());
    QVERIFY(!frame.Action(59393)->isChecked());
  }

  void clientAreaHasTheTreeAndTheStartView() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    // The central widget is a splitter holding the group tree on the left and the right pane; at
    // start the right pane is the start view with its picture.
    auto* splitter = qobject_cast<QSplitter*>(frame.centralWidget());
    QVERIFY(splitter);
    QCOMPARE(splitter->count(), 2);
    QCOMPARE(splitter->widget(0), static_cast<QWidget*>(&frame.GroupTree()));
    QVERIFY(qobject_cast<CKelLuventoEditorStartView*>(splitter->widget(1)));
    QVERIFY(frame.IsStartViewShown());
    QVERIFY(static_cast<CKelLuventoEditorStartView*>(splitter->widget(1))->HasPicture());
    // The message bar is docked at the bottom.
    QCOMPARE(frame.dockWidgetArea(&frame.MessageBar()), Qt::BottomDockWidgetArea);
    QCOMPARE(frame.windowTitle(), QString("Office - Luvento editor"));
  }

  void documentCommandsWithoutAProject() {
    // No project is open, so every listed document command is disabled, its action greyed and
    // executing it returns false.
    ShellRig rig(RigOptions{.withUsers = false, .openProject = false});
    CMainFrame& frame = rig.MakeFrame();
    for (unsigned id : {57603u, 32808u, 32800u, 33014u, 33018u, 33016u, 32782u, 32783u, 32781u}) {
      QVERIFY2(!frame.IsCommandEnabled(id), qPrintable(QString::number(id)));
      QVERIFY(!frame.Action(id)->isEnabled());
      QVERIFY(!frame.ExecuteCommand(id));
    }
    // The archive settings need only the right; the frame's own commands need nothing.
    QVERIFY(frame.IsCommandEnabled(32882));
    for (unsigned id : {32772u, 57606u, 57665u, 57670u, 59392u, 59393u, 32784u}) QVERIFY(frame.IsCommandEnabled(id));
    // Nothing was shown through the rig's UI.
    QVERIFY(rig.ui.shownInstallation.name.empty());
  }

  void documentCommandsWithAProjectAndTheRight() {
    // The default rig has no users, so the right is held and GetMayEdit is true.
    ShellRig rig;
    QCOMPARE(rig.opened, S_OK);
    CMainFrame& frame = rig.MakeFrame();
    QVERIFY(rig.app.GetMayEdit());
    for (unsigned id : {57603u, 32808u, 32800u, 33014u, 32782u, 32781u, 32882u}) QVERIFY(frame.IsCommandEnabled(id));
    // Editing and deleting need a selected installation; stopping needs a connection.
    for (unsigned id : {33018u, 33016u, 32783u}) QVERIFY(!frame.IsCommandEnabled(id));

    // CreateInstallation returns the new installation's id; a null id would mean nothing was
    // created.
    const GUID gid = rig.CreateInstallation("Hall");
    QVERIFY(!gid.IsNull());
    // GetSelectedInstallation reads the tree's current item, so selecting the node is what enables
    // 33018 and 33016.
    frame.GroupTree().setCurrentItem(frame.GroupTree().InstallationNode(gid));
    QCOMPARE(frame.GetSelectedInstallation(), gid);
    QVERIFY(frame.IsCommandEnabled(33018));
    QVERIFY(frame.IsCommandEnabled(33016));

    // Connected: no editing, no second start, but a stop.
    QVERIFY(frame.ExecuteCommand(32782));
    QVERIFY(rig.doc.IsConnected());
    QVERIFY(!frame.IsCommandEnabled(32782));
    QVERIFY(frame.IsCommandEnabled(32783));
    QVERIFY(!frame.IsCommandEnabled(33018));
    QVERIFY(!frame.IsCommandEnabled(33016));
    // UpdateCommandUI carries the rules over to the actions, which are checked separately from
    // IsCommandEnabled.
    frame.UpdateCommandUI();
    QVERIFY(!frame.Action(33016)->isEnabled());
    QVERIFY(frame.Action(32783)->isEnabled());
    // 32783 disconnects the document again.
    QVERIFY(frame.ExecuteCommand(32783));
    QVERIFY(!rig.doc.IsConnected());
  }

  void documentCommandsWithoutTheRight() {
    ShellRig rig(RigOptions{.withUsers = true});
    QCOMPARE(rig.opened, S_OK);
    CMainFrame& frame = rig.MakeFrame();
    // Users exist and nobody is logged in, so the right is missing.
    QVERIFY(!rig.app.GetMayEdit());
    for (unsigned id : {57603u, 32808u, 33014u, 32781u, 32882u, 32797u}) QVERIFY(!frame.IsCommandEnabled(id));
    // Reading the project needs no right.
    QVERIFY(frame.IsCommandEnabled(32800));
    // Connecting (32782) needs no right either.
    QVERIFY(frame.IsCommandEnabled(32782));
    // A disabled command fails to execute and the document gains no installation.
    QVERIFY(!frame.ExecuteCommand(33014));
    QCOMPARE(rig.doc.GetInstallations().GetCount(), 0);

    // The actions follow each login without UpdateCommandUI being called here: Anna enables 33014,
    // Bert greys it again.
    QVERIFY(rig.LoginAndWait("anna"));
    QVERIFY(rig.app.GetMayEdit());
    QVERIFY(frame.IsCommandEnabled(33014));
    QVERIFY(frame.Action(33014)->isEnabled());
    QVERIFY(rig.LoginAndWait("bert"));
    QVERIFY(!rig.app.GetMayEdit());
    QVERIFY(!frame.Action(33014)->isEnabled());
  }

  void projectsCommandNeedsTheRightAndTheOrganizer() {
    ShellRig rig(RigOptions{.withUsers = true});
    CMainFrame& frame = rig.MakeFrame();
    int opened = 0;
    // Projects needs both an organizer callback and the right; either one missing keeps it
    // disabled.
    QVERIFY(!frame.IsCommandEnabled(32797));
    frame.SetOpenOrganizer([&] { ++opened; });
    QVERIFY(!frame.IsCommandEnabled(32797));  // nobody holds the right yet
    QVERIFY(!frame.ExecuteCommand(32797));
    QVERIFY(rig.LoginAndWait("anna"));
    QVERIFY(frame.IsCommandEnabled(32797));
    QVERIFY(frame.ExecuteCommand(32797));
    QCOMPARE(opened, 1);
    // Triggered from the menu, it goes the same way.
    frame.Action(32797)->trigger();
    QCOMPARE(opened, 2);
  }

  void versionCommandNeedsTheApplicationsAboutBox() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    // Disabled until an about-box callback is set; executing it then calls that callback once.
    QVERIFY(!frame.IsCommandEnabled(57664));
    int shown = 0;
    frame.SetShowAbout([&] { ++shown; });
    QVERIFY(frame.ExecuteCommand(57664));
    QCOMPARE(shown, 1);
  }

  void documentCommandRunsThroughTheDocument() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    // The rig's UI supplies the input for a new installation; triggering 33014's action creates
    // one installation with that name.
    rig.ui.installationInput.name = "Foyer";
    frame.Action(33014)->trigger();
    QCOMPARE(rig.doc.GetInstallations().GetCount(), 1);
    QCOMPARE(rig.doc.GetInstallations().GetAt(0)->GetName(), std::string("Foyer"));
  }

  void postedCommandRunsLaterUnderItsRule() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    rig.ui.installationInput.name = "Posted";
    // PostCommand only queues the command, so nothing exists yet; QTRY_COMPARE runs the event loop
    // while polling, which lets the command run.
    frame.PostCommand(33014);
    QCOMPARE(rig.doc.GetInstallations().GetCount(), 0);
    QTRY_COMPARE(rig.doc.GetInstallations().GetCount(), 1);
  }

  void paneCommandsGoToTheRightPanesActions() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    QVERIFY(!frame.IsCommandEnabled(57634));  // the start view copies nothing
    auto* pane = new QWidget;
    auto* copy = new QAction(pane);
    // The action's data holds the command id; the frame finds a right-pane command by that value
    // among the pane's actions.
    copy->setData(57634);
    int copied = 0;
    QObject::connect(copy, &QAction::triggered, [&] { ++copied; });
    frame.ReplaceRightPane(pane);
    QVERIFY(frame.IsCommandEnabled(57634));
    // The pane has no action carrying 57637, so that command stays disabled.
    QVERIFY(!frame.IsCommandEnabled(57637));
    QVERIFY(frame.ExecuteCommand(57634));
    QCOMPARE(copied, 1);
    // With the pane's action disabled, the command fails and the handler is not called again.
    copy->setEnabled(false);
    QVERIFY(!frame.ExecuteCommand(57634));
    QCOMPARE(copied, 1);
  }

  void replacingTheRightPaneDeletesTheOldOne() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    // The QPointer clears when the start view is deleted, which the check below relies on.
    QPointer<QWidget> start = frame.RightPane();
    auto* label = new QLabel("pane");
    frame.ReplaceRightPane(label);
    QVERIFY(start.isNull());
    QCOMPARE(frame.RightPane(), static_cast<QWidget*>(label));
    QVERIFY(!frame.IsStartViewShown());
    auto* splitter = qobject_cast<QSplitter*>(frame.centralWidget());
    QCOMPARE(splitter->count(), 2);
    QCOMPARE(splitter->widget(1), static_cast<QWidget*>(label));
    // A null pane is ignored and the label stays in place.
    frame.ReplaceRightPane(nullptr);
    QCOMPARE(frame.RightPane(), static_cast<QWidget*>(label));
  }

  // The frame reads its placement by the rule every window shares: exactly ten numbers.
  void storedPlacementIsUsedOnlyWhenWhole_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("used");
    // Traced: 40;50;840;650 are left, top, right and bottom, so the frame sits at (40,50) with
    // size 840-40 = 800 by 650-50 = 600.
    QTest::newRow("ten numbers") << "0;1;-1;-1;-1;-1;40;50;840;650" << true;
    // A single trailing separator still counts as ten numbers.
    QTest::newRow("trailing separator") << "0;1;-1;-1;-1;-1;40;50;840;650;" << true;
    QTest::newRow("nine numbers") << "0;1;-1;-1;-1;-1;40;50;840" << false;
    QTest::newRow("eleven numbers") << "0;1;-1;-1;-1;-1;40;50;840;650;7" << false;
    QTest::newRow("text after the last number") << "0;1;-1;-1;-1;-1;40;50;840;650junk" << false;
    // Right 40 equals left 40, a zero width, so the placement is rejected.
    QTest::newRow("empty rectangle") << "0;1;-1;-1;-1;-1;40;50;40;650" << false;
  }

  void storedPlacementIsUsedOnlyWhenWhole() {
    QFETCH(QString, text);
    QFETCH(bool, used);
    ShellRig rig;
    // Written before MakeFrame because the frame reads its placement when it is made.
    rig.userStore.WriteText("WindowPlacement", std::string_view("Position"), std::string_view(text.toStdString()));
    CMainFrame& frame = rig.MakeFrame();
    QCOMPARE(frame.WasPlacementRestored(), used);
    // Only a placement that was used yields exactly this rectangle; a rejected one leaves some
    // other geometry.
    QCOMPARE(frame.geometry() == QRect(40, 50, 800, 600), used);
  }

  void closingWritesThePlacementAsTenNumbers() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    frame.setGeometry(QRect(30, 40, 700, 500));
    frame.show();
    QVERIFY(frame.close());
    const QString stored = Stored(rig, "WindowPlacement", "Position");
    // Traced: right = 30 + 700 = 730 and bottom = 40 + 500 = 540, so the last four numbers are
    // edges, not sizes.
    QCOMPARE(stored, QString("0;1;-1;-1;-1;-1;30;40;730;540"));
    // The next frame comes back there.
    CMainFrame& again = rig.MakeFrame();
    QVERIFY(again.WasPlacementRestored());
    QCOMPARE(again.geometry(), QRect(30, 40, 700, 500));
  }

  // The quit question comes only while every installation is connected and "AskForQuit"
  // is on; a stop signal's close never asks. A refused quit keeps the window, its timer
  // and the stored placement as they were.
  void quitAsksOnlyWhileConnectedAndWanted_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("askForQuit");
    QTest::addColumn<bool>("withoutQuestions");
    QTest::addColumn<bool>("byExit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("closed");
    const int yes = QMessageBox::Yes, no = QMessageBox::No;
    // Columns: asked is how many questions are expected and closed whether the frame really
    // closes; byExit closes through the exit command and withoutQuestions through
    // CloseWithoutQuestions.
    QTest::newRow("not connected") << false << true << false << false << no << 0 << true;
    QTest::newRow("connected, No") << true << true << false << false << no << 1 << false;
    QTest::newRow("connected, Yes") << true << true << false << false << yes << 1 << true;
    QTest::newRow("connected, Exit, No") << true << true << false << true << no << 1 << false;
    QTest::newRow("connected, Exit, Yes") << true << true << false << true << yes << 1 << true;
    QTest::newRow("connected, AskForQuit off") << true << false << false << false << no << 0 << true;
    QTest::newRow("connected, stop signal") << true << true << true << false << no << 0 << true;
  }

  void quitAsksOnlyWhileConnectedAndWanted() {
    QFETCH(bool, connected);
    QFETCH(bool, askForQuit);
    QFETCH(bool, withoutQuestions);
    QFETCH(bool, byExit);
    QFETCH(int, answer);
    QFETCH(int, asked);
    QFETCH(bool, closed);
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    frame.SetAskForQuit(askForQuit);
    // One installation, so connecting connects every installation there is.
    rig.CreateInstallation("Hall");
    if (connected) QVERIFY(frame.ExecuteCommand(ID_LUVENTO_CONNECT));
    // The timer is started so that IsTimerActive shows whether the close stopped it.
    frame.StartTimer(50);
    QStringList questions;
    // The hook records the question and returns the row's answer instead of showing a box; the
    // comma expression yields answer.
    frame.SetQuestionHook([&](const QString& text) { return questions << text, answer; });
    // FrameClosed is counted only when the frame really closes.
    QSignalSpy closedSpy(&frame, &CMainFrame::FrameClosed);
    frame.show();
    if (withoutQuestions)
      frame.CloseWithoutQuestions();
    else if (byExit)
      QVERIFY(frame.ExecuteCommand(ID_APP_EXIT));
    else
      frame.close();
    QCOMPARE(questions.size(), asked);
    if (asked) QCOMPARE(questions.front(), QString("Quit Luvento editor?"));
    QCOMPARE(closedSpy.count(), closed ? 1 : 0);
    QCOMPARE(frame.isVisible(), !closed);
    QCOMPARE(frame.IsTimerActive(), !closed);
    QCOMPARE(Stored(rig, "WindowPlacement", "Position") != QString("<none>"), closed);
  }

  void hiddenMessageBarStaysHiddenAfterRestart() {
    ShellRig rig;
    {
      CMainFrame& frame = rig.MakeFrame();
      frame.show();
      QVERIFY(frame.MessageBar().isVisible());
      // 32784 switches the message bar; here it hides it.
      QVERIFY(frame.ExecuteCommand(32784));
      QVERIFY(!frame.MessageBar().isVisible());
      // Closing writes the bar's state under Settings\MsgBar, which the second frame then reads.
      QVERIFY(frame.close());
    }
    QVERIFY(Stored(rig, "Settings\\MsgBar", "State") != QString("<none>"));
    CMainFrame& again = rig.MakeFrame();
    again.show();
    QVERIFY(!again.MessageBar().isVisible());
    QVERIFY(!again.Action(32784)->isChecked());
    QVERIFY(again.ExecuteCommand(32784));
    QVERIFY(again.MessageBar().isVisible());
  }

  void theBarsOwnCloseButtonIsRememberedAsTheMenuIs() {
    ShellRig rig;
    {
      CMainFrame& frame = rig.MakeFrame();
      frame.show();
      // "qt_dockwidget_closebutton" is the object name of QDockWidget's own title-bar close
      // button.
      auto* closeButton = frame.MessageBar().findChild<QAbstractButton*>("qt_dockwidget_closebutton");
      QVERIFY(closeButton);
      closeButton->click();
      QVERIFY(!frame.MessageBar().isVisible());
      QVERIFY(!frame.Action(32784)->isChecked());
      // The state is written as soon as the button is clicked, not only at close: "0;" while
      // hidden.
      QCOMPARE(Stored(rig, "MsgBar", "KelLuventoEditor"), QString("0;"));
      QVERIFY(frame.close());
    }
    CMainFrame& again = rig.MakeFrame();
    again.show();
    QVERIFY(!again.MessageBar().isVisible());
    QVERIFY(again.ExecuteCommand(32784));
    QVERIFY(again.MessageBar().isVisible());
    // Showing the bar again by the command writes "1;".
    QCOMPARE(Stored(rig, "MsgBar", "KelLuventoEditor"), QString("1;"));
  }

  void atStartTheTreeHasTheFocus() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    // At start the keyboard is in the group tree.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&frame.GroupTree()));
  }

  void messageBoxesAreWideEnoughForTheirTitles() {
    const QString title = QStringLiteral("Luvento editor - Luvento demo, second floor east wing");
    // Shown so the box is laid out; its width must exceed the title's pixel advance so the title
    // is not cut.
    auto box = CKelMessageBox::Make(nullptr, QMessageBox::Question, title, QStringLiteral("Quit?"),
                                    QMessageBox::Yes | QMessageBox::No);
    box->show();
    QVERIFY(box->width() > box->fontMetrics().horizontalAdvance(title));
  }

  // The manual opens in the desktop's viewer; without one (or without the file) a message
  // box over the window says what is missing and where the manual is, and a red System
  // line keeps it.
  void helpOpensTheManualOrSaysWhatIsMissing() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    frame.show();
    // LUVENTO_HELP_PDF is the manual's path given to the build.
    const QString manual = QStringLiteral(LUVENTO_HELP_PDF);
    QList<QUrl> opened;
    bool viewer = true;
    // The hook records each URL and returns viewer, so the frame believes a viewer opened it only
    // while viewer is true.
    frame.SetOpenUrlHook([&](const QUrl& url) { return opened << url, viewer; });
    frame.SetHelpDocument(manual.toStdString());
    CKelLuventoEditorMsgListCtrl& system = frame.MessageBar().SystemList();
    const int before = system.Model().rowCount();
    QVERIFY(frame.ExecuteCommand(ID_HELP_INDEX));
    // With a viewer the manual's local file URL is opened, no line is added and no box appears.
    QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(manual)}));
    QCOMPARE(system.Model().rowCount(), before);
    QVERIFY(!frame.Help().NoticeBox());

    struct Case {
      bool viewer;
      std::string document;
      QString says;
      QString boxSays;  // besides the reason and the file
    } cases[] = {{false, manual.toStdString(), "no program to show PDF files", "Install a PDF viewer"},
                 {true, "/opt/kelc/Help/KelLuventoEditor.pdf", "the file is missing", "The manual is the file"}};
    for (const Case& c : cases) {
      viewer = c.viewer;
      frame.SetHelpDocument(c.document);
      const int rows = system.Model().rowCount();
      QVERIFY(frame.ExecuteCommand(ID_HELP_INDEX));
      QCOMPARE(system.Model().rowCount(), rows + 1);
      // The new line is appended at index rows, and column 2 holds its text.
      const QModelIndex line = system.Model().index(rows, 2);
      QVERIFY2(line.data().toString().contains(c.says), qPrintable(line.data().toString()));
      QVERIFY(line.data().toString().contains(QString::fromStdString(c.document)));
      QCOMPARE(line.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));

      // A QPointer shows below whether this box is deleted when F1 replaces it.
      QPointer<QMessageBox> box = frame.Help().NoticeBox();
      QVERIFY(box);
      QVERIFY(box->isVisible());
      QCOMPARE(box->parentWidget(), static_cast<QWidget*>(&frame));
      for (const QString& part : {c.says, QString::fromStdString(c.document), c.boxSays})
        QVERIFY2(box->text().contains(part), qPrintable(box->text()));
      // F1 again replaces the box instead of stacking a second one.
      QVERIFY(frame.ExecuteCommand(ID_HELP_INDEX));
      // The old box was deleted at once, not just hidden.
      QVERIFY(!box);
      QCOMPARE(frame.findChildren<QMessageBox*>().size(), 1);
      // Clicking Ok closes the box; QTRY waits until NoticeBox() reports none, so the next case
      // starts without a box.
      frame.Help().NoticeBox()->button(QMessageBox::Ok)->click();
      QTRY_VERIFY(!frame.Help().NoticeBox());
    }
    // F1 is the same command.
    QCOMPARE(frame.Action(ID_HELP_INDEX)->shortcut(), QKeySequence(Qt::Key_F1));
  }

  // Without a hook the desktop is asked which program shows PDF files (xdg-mime), beside
  // the event loop: the window answers while the question runs, and F1 pressed again
  // meanwhile asks nothing more. xdg-mime and xdg-open are stand-ins on PATH; xdg-mime
  // answers what the test writes into a FIFO.
  void helpAsksTheDesktopWithoutHoldingTheWindow() {
    // The scripts and the FIFO live in a temporary directory that is removed when the test ends.
    QTemporaryDir tools;
    QVERIFY(tools.isValid());
    const QByteArray fifo = QFile::encodeName(tools.filePath(QStringLiteral("answer")));
    // The xdg-mime script blocks on this FIFO until the test writes its answer, which keeps the
    // question running.
    QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
    // Writes a shell script and makes it executable by its owner.
    auto script = [&](const QString& name, const QByteArray& body) {
      QFile file(tools.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("#!/bin/sh\n" + body);
      file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const QString asked = tools.filePath(QStringLiteral("asked"));
    // xdg-mime appends its arguments to "asked", waits for a line from the FIFO and prints that
    // line as the desktop's answer.
    script(QStringLiteral("xdg-mime"),
           "echo \"$*\" >> '" + QFile::encodeName(asked) + "'\nread answer < '" + fifo + "'\necho \"$answer\"\n");
    // xdg-open does nothing and succeeds.
    script(QStringLiteral("xdg-open"), "exit 0\n");
    // Puts PATH back when the test's scope ends, including when a QVERIFY returns early.
    struct PathRestored {
      QByteArray path = qgetenv("PATH");
      ~PathRestored() { qputenv("PATH", path); }
    } saved;
    // The tools directory comes first on PATH, so these scripts are found before any installed
    // program of the same name.
    qputenv("PATH", QFile::encodeName(tools.path()) + ":" + saved.path);

    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    // Without a hook the frame asks the desktop itself.
    frame.SetOpenUrlHook(nullptr);
    const QString manual = QStringLiteral(LUVENTO_HELP_PDF);
    frame.SetHelpDocument(manual.toStdString());
    CKelLuventoEditorMsgListCtrl& system = frame.MessageBar().SystemList();
    // What the desktop says, and then the window: without a viewer it says so; with one the
    // manual goes to the desktop's services, which on the offscreen platform open nothing.
    const std::pair<QByteArray, QString> cases[] = {
        {"", "no program to show PDF files is set up"},
        {"org.gnome.Evince.desktop", "the desktop could not start a program for it"}};
    for (const auto& [desktopSays, windowSays] : cases) {
      const int rows = system.Model().rowCount();
      QVERIFY(frame.ExecuteCommand(ID_HELP_INDEX));
      QVERIFY(frame.ExecuteCommand(ID_HELP_INDEX));  // pressed twice while asking: asked once
      QCOMPARE(system.Model().rowCount(), rows);     // returned before the desktop answered
      int writer = -1;
      // Opening a FIFO for writing without blocking fails until a reader has it open, so this loop
      // also waits until xdg-mime is reading.
      QTRY_VERIFY((writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK)) >= 0);
      // Writes the answer plus a newline; for the empty answer that is a single byte.
      QCOMPARE(::write(writer, desktopSays + "\n", desktopSays.size() + 1), desktopSays.size() + 1);
      ::close(writer);
      // QTRY keeps the event loop running so the frame can take in the desktop's answer.
      QTRY_COMPARE(system.Model().rowCount(), rows + 1);
      const QString line = system.Model().index(rows, 2).data().toString();
      QVERIFY2(line.contains(windowSays), qPrintable(line));
      // The box says it too, where the person who pressed F1 looks.
      QVERIFY(frame.Help().NoticeBox());
      QVERIFY2(frame.Help().NoticeBox()->text().contains(windowSays), qPrintable(frame.Help().NoticeBox()->text()));
      // Closing the box lets the next case start without one.
      frame.Help().NoticeBox()->close();
    }
    QFile questions(asked);
    QVERIFY(questions.open(QIODevice::ReadOnly));
    // Two cases, each asked once despite two F1 presses, give exactly two query lines.
    QCOMPARE(questions.readAll(), QByteArray("query default application/pdf\n").repeated(2));
  }

  void theManualIsBuiltAsPdf() {
    QFile pdf(QStringLiteral(LUVENTO_HELP_PDF));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // "%PDF-" is the header every PDF file begins with.
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(pdf.size() > 20000);  // text and the product picture
  }

  void timerRunsEveryFiftyMillisecondsUntilStopped() {
    ShellRig rig;
    // With a null message output the frame starts its own timer on construction.
    CMainFrame frame(rig.doc, rig.app, rig.userStore, rig.Port(), nullptr);
    QVERIFY(frame.IsTimerActive());
    auto* timer = frame.findChild<QTimer*>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 50);
    // A non-zero StartTimer changes the interval; 0 stops the timer.
    frame.StartTimer(200);
    QCOMPARE(timer->interval(), 200);
    frame.StartTimer(0);
    QVERIFY(!frame.IsTimerActive());
  }

  void tickServesTheDocumentAndTheStation() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    // A read request of the visualisation waits in the document's queue ...
    QCOMPARE(rig.port->ReadDataPoint(rig.doc.GetConnectionStateGid()), S_OK);
    // ... and a logout in the station's.
    QVERIFY(rig.Port()->Logout() == S_OK);
    // TickUntil keeps ticking until the port has a packet waiting, which happens only once the
    // document's queue is served.
    QVERIFY(rig.TickUntil([&] { return rig.port->WaitForPacket(std::chrono::milliseconds(0)) != nullptr; }));
    // Served ticks then process the logout: the frame has no user and the user pane says so.
    QVERIFY(rig.TickUntil([&] { return frame.GetLoggedInUser().empty(); }));
    QCOMPARE(frame.UserPaneText(), QString("Not registered"));
  }

  void logoStripeOnTheFileMenu() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    // Only the File menu is a logo menu; the Edit menu is a plain one.
    auto* file = qobject_cast<CLuventoEditLogoMenu*>(frame.Menus().front());
    QVERIFY(file);
    QVERIFY(!qobject_cast<CLuventoEditLogoMenu*>(frame.Menus()[1]));
    // Polishing and adjusting the size give the actions their geometry without showing the menu.
    file->ensurePolished();
    file->adjustSize();
    // Every item starts at or right of x = 30, beside the 30-pixel stripe.
    for (QAction* action : file->actions()) QVERIFY(file->actionGeometry(action).left() >= 30);
    const QImage image = file->grab().toImage();
    const QRect stripe = file->StripeRect();
    QCOMPARE(stripe.width(), 30);
    // Left of the vertical text and below the logo.
    QCOMPARE(QColor(image.pixel(stripe.left() + 3, stripe.center().y())), QColor(98, 137, 166));
  }
};

// QTEST_MAIN provides main() with an application object, and the moc include compiles the Q_OBJECT
// code of this file's class.
QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
