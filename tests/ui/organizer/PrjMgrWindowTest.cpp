// The organizer's windows offscreen on the embedded project store: the list and the
// record, the menu's rules, the dialogs and message boxes, the placement, and opening a
// project into the main window.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

#include "PrjMgrTestSupport.h"
#include "organizer/LuventoEditPrjMgrCommands.h"
#include "organizer/LuventoEditPrjMgrRenameTask.h"
#include "platform/RegistryHive.h"
#include "support/RegistryAccess.h"
#include "ui/organizer/LuventoEditPrjMgrDlgPrjProcessNew.h"
#include "ui/organizer/LuventoEditPrjMgrDlgPrjRename.h"
#include "ui/organizer/LuventoEditPrjMgrLauncher.h"
#include "ui/organizer/LuventoEditPrjMgrVisAllProcessView.h"
#include "ui/organizer/LuventoEditPrjMgrVisAllProcessViewPrjItem.h"
#include "ui/organizer/LuventoEditPrjMgrVisPrjPropGeneral.h"

using namespace testing_support;

namespace {

// Calls answer with the first modal window of type T that comes up (within five seconds).
template <class T>
void WhenModal(std::function<void(T*)> answer) {
  // The dialog's modal loop blocks the caller, so a heap timer polls every 10 ms from inside that
  // loop. After 5000 ms without a match it stops without calling answer. The timer removes itself
  // with deleteLater, and the clock is deleted directly.
  auto* poll = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [poll, clock, answer] {
    // The cast yields null for a modal of another type, so polling continues until a T appears or
    // time runs out.
    T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!modal && clock->elapsed() < 5000) return;
    poll->stop();
    poll->deleteLater();
    delete clock;
    if (modal) answer(modal);
  });
  poll->start(10);
}

// Answers the next message box with the button and keeps its text.
void AnswerBox(QString* text, QMessageBox::StandardButton button) {
  // The text is copied before the click, because clicking closes the box. The pointed-to string
  // must outlive the box.
  WhenModal<QMessageBox>([text, button](QMessageBox* box) {
    *text = box->text();
    box->button(button)->click();
  });
}

// The user settings store on a private hive.
struct UserStore {
  // hive is declared before store, so it is fully built when SetRoot gets it. It is destroyed
  // after the store.
  explicit UserStore(const std::filesystem::path& folder) : hive(folder / "user.reg", false), store(false) {
    store.SetRoot(hive);
    store.SetPath("Morvanti", "KelC", std::string("KelLuventoEditor"));
  }
  // Returns "" when no placement is stored.
  std::string Placement() { return store.ReadText("ProjectManagerPlacement", "Position", ""); }
  RegistryHive hive;
  CRegistryAccess store;
};

QStringList Rows(CLuventoEditPrjMgrVisAllProcessView* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

}  // namespace

// Each test gets a fresh rig whose store already holds the project Office. The user settings hive
// sits in the rig's data folder, and a main window is shown so it can become active again after
// the organizer closes.
class PrjMgrWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<PrjMgrRig> rig_;
  std::unique_ptr<UserStore> settings_;
  std::unique_ptr<QWidget> mainWindow_;
  std::unique_ptr<CLuventoEditPrjMgrLauncher> launcher_;

  // Bundles the app model, the user settings store and the main window. The organizer centres
  // itself on that window and gives it focus back on close.
  CLuventoEditPrjMgrSurroundings Surroundings(CLuventoEditAppModel* app) {
    CLuventoEditPrjMgrSurroundings s;
    s.app = app;
    s.userSettings = &settings_->store;
    s.mainWindow = mainWindow_.get();
    return s;
  }
  // Assigning replaces any earlier launcher, which is destroyed together with its organizer.
  CLuventoEditPrjMgrFrameWnd* Show() {
    launcher_ = std::make_unique<CLuventoEditPrjMgrLauncher>(Surroundings(&rig_->main.suite.app));
    return launcher_->ShowProjectOrganizer();
  }
  // Commands are refreshed first, so the result reflects the current selection and edit right
  // rather than the last update.
  bool Enabled(CLuventoEditPrjMgrFrameWnd* frame, unsigned id) {
    frame->UpdateCommands();
    return frame->GetCommand(id)->isEnabled();
  }
  // Every matching row becomes current in turn, so with duplicate names the last one wins. With no
  // match the selection is unchanged.
  void Select(CLuventoEditPrjMgrFrameWnd* frame, const QString& name) {
    auto* list = frame->GetProjectList();
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text() == name) list->setCurrentRow(i);
  }

 private slots:
  void init() {
    rig_ = std::make_unique<PrjMgrRig>();
    // A failure here aborts the test before any window is built.
    QCOMPARE(rig_->opened, S_OK);
    settings_ = std::make_unique<UserStore>(rig_->main.suite.data.Path());
    mainWindow_ = std::make_unique<QWidget>();
    mainWindow_->setWindowTitle("Main window");
    mainWindow_->show();
  }
  // The launcher and its organizer go first, while the main window and settings they point to
  // still exist.
  void cleanup() {
    launcher_.reset();
    mainWindow_.reset();
    settings_.reset();
    rig_.reset();
  }

  void withNoProjectsTheListsAreEmptyAndOnlyNewIsEnabled() {
    // This rig shares the main rig's clock but has its own data folder with no projects.
    SuiteRig empty(rig_->main.clock);  // a second, empty data folder
    QCOMPARE(empty.started, S_OK);
    empty.app.RecomputeMayEdit();
    CLuventoEditPrjMgrLauncher launcher(Surroundings(&empty.app));
    CLuventoEditPrjMgrFrameWnd* frame = launcher.ShowProjectOrganizer();
    QCOMPARE(frame->windowTitle(), QString("Luvento project organizer"));
    QCOMPARE(frame->GetProjectList()->count(), 0);
    QCOMPARE(frame->GetPropertyList()->topLevelItemCount(), 0);
    QVERIFY(Enabled(frame, ID_PRJMGR_NEW));
    for (unsigned id : {ID_PRJMGR_OPEN, ID_PRJMGR_RENAME, ID_PRJMGR_DELETE, ID_PRJMGR_CLOSE})
      QVERIFY2(!Enabled(frame, id), qPrintable(QString::number(id)));
  }

  void theListShowsNamesInOrderAnEmptyNameAsItsGuidAndTheSelectedRecord() {
    rig_->Create("hall");
    rig_->Create("Annex");
    const GUID unnamed = rig_->WriteUnnamedProject();
    CLuventoEditPrjMgrFrameWnd* frame = Show();
    const QString guidText = QString::fromStdString(unnamed.ToRegistryString());
    // The order ignores case. In byte order 'O' (0x4F) precedes 'h' (0x68), so a case-sensitive
    // sort would put hall after Office. The project with no name is listed by its GUID string.
    QCOMPARE(Rows(frame->GetProjectList()), (QStringList{"Annex", "hall", "Office", guidText}));
    // The first row is selected when the organizer opens.
    QCOMPARE(frame->GetProjectList()->currentRow(), 0);
    QCOMPARE(frame->GetProjectList()->iconSize(), QSize(32, 32));

    Select(frame, "Office");
    QTreeWidget* props = frame->GetPropertyList();
    QCOMPARE(props->headerItem()->text(0), QString("Property"));
    QCOMPARE(props->headerItem()->text(1), QString("Value"));
    QCOMPARE(props->topLevelItemCount(), 5);
    const QStringList names{"Project name", "Author", "Description", "Created", "Last modified"};
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(props->topLevelItem(i)->text(0), names[i]);
      QVERIFY(!(props->topLevelItem(i)->flags() & Qt::ItemIsEditable));
    }
    QCOMPARE(props->topLevelItem(0)->text(1), QString("Office"));
    // The clock stands at 2026-01-01 00:00 UTC; shown in local time, in the user's format.
    const QDateTime created = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC).toLocalTime();
    // Compared against the system locale's short format in local time, so the check holds on any
    // machine's locale and zone.
    QCOMPARE(props->topLevelItem(3)->text(1), QLocale::system().toString(created, QLocale::ShortFormat));
  }

  void theMenuFollowsTheOpenProjectAndTheEditRight() {
    rig_->Create("Hall");
    CLuventoEditPrjMgrFrameWnd* frame = Show();
    struct Case {
      const char* selected;
      bool editRight, open, rename, del, close;
    };
    // Office is the open project: Close applies to it, while Open, Rename and Delete do not. With
    // the edit right, Hall allows Open, Rename and Delete. Without it, only Open stays on, and
    // Close goes off for Office too.
    const Case cases[] = {
        {"Office", true, false, false, false, true},
        {"Hall", true, true, true, true, false},
        {"Office", false, false, false, false, false},
        {"Hall", false, true, false, false, false},
    };
    for (const Case& c : cases) {
      // The edit right, once taken, stays taken for later cases, so the order of the cases
      // matters.
      if (!c.editRight) rig_->TakeEditRight();
      Select(frame, c.selected);
      QVERIFY(Enabled(frame, ID_PRJMGR_NEW));
      QCOMPARE(Enabled(frame, ID_PRJMGR_OPEN), c.open);
      QCOMPARE(Enabled(frame, ID_PRJMGR_RENAME), c.rename);
      QCOMPARE(Enabled(frame, ID_PRJMGR_DELETE), c.del);
      QCOMPARE(Enabled(frame, ID_PRJMGR_CLOSE), c.close);
    }
  }

  void aRefusedNameIsShownOnTwoLinesAndACreationRebuildsTheList() {
    CLuventoEditPrjMgrFrameWnd* frame = Show();
    QString refusal;
    // The answer is armed before RunCommand, because the dialog runs modally inside that call.
    WhenModal<CLuventoEditPrjMgrDlgPrjProcessNew>([&refusal](CLuventoEditPrjMgrDlgPrjProcessNew* dialog) {
      dialog->findChild<QLineEdit*>("name")->setText("a/b");
      // The refusal box opens modally from the Create click, so its answer is armed before
      // clicking.
      AnswerBox(&refusal, QMessageBox::Ok);
      dialog->findChild<QPushButton*>("create")->click();
    });
    frame->RunCommand(ID_PRJMGR_NEW);
    QCOMPARE(refusal.split('\n'), (QStringList{"Error! Cannot create project:", "Name 'a/b' is invalid!",
                                               "It holds '/'; a name holds none of / \\ : * ? \" < > |."}));
    // The refused creation leaves the list unchanged.
    QTRY_COMPARE(Rows(frame->GetProjectList()), QStringList{"Office"});

    WhenModal<CLuventoEditPrjMgrDlgPrjProcessNew>([](CLuventoEditPrjMgrDlgPrjProcessNew* dialog) {
      dialog->findChild<QLineEdit*>("name")->setText("Annex");
      dialog->findChild<QLineEdit*>("author")->setText("Ann");
      dialog->findChild<QPlainTextEdit*>("description")->setPlainText("Two\nlines");
      dialog->findChild<QPushButton*>("create")->click();
    });
    frame->RunCommand(ID_PRJMGR_NEW);
    // The list is read again after the command has returned.
    QTRY_COMPARE(Rows(frame->GetProjectList()), (QStringList{"Annex", "Office"}));
    QCOMPARE(frame->GetProjectList()->currentRow(), 0);
    QCOMPARE(frame->GetPropertyList()->topLevelItem(0)->text(1), QString("Annex"));
    QCOMPARE(frame->GetPropertyList()->topLevelItem(1)->text(1), QString("Ann"));
    QCOMPARE(frame->GetPropertyList()->topLevelItem(2)->text(1), QString("Two\nlines"));
  }

  // A new project is the selected one once the list is read again, wherever its name sorts,
  // so that Open acts on it.
  void aNewProjectIsSelected() {
    rig_->Create("Annex");
    CLuventoEditPrjMgrFrameWnd* frame = Show();
    // Annex is current at first. Hall sorts between Annex and Office, so the selection has to move
    // to the new project rather than stay on row 0.
    QCOMPARE(frame->GetProjectList()->currentRow(), 0);
    WhenModal<CLuventoEditPrjMgrDlgPrjProcessNew>([](CLuventoEditPrjMgrDlgPrjProcessNew* dialog) {
      dialog->findChild<QLineEdit*>("name")->setText("Hall");
      dialog->findChild<QPushButton*>("create")->click();
    });
    frame->RunCommand(ID_PRJMGR_NEW);
    QTRY_COMPARE(Rows(frame->GetProjectList()), (QStringList{"Annex", "Hall", "Office"}));
    QCOMPARE(frame->GetProjectList()->currentItem()->text(), QString("Hall"));
    QCOMPARE(frame->GetPropertyList()->topLevelItem(0)->text(1), QString("Hall"));
    // The document's selected project is the current row's project, so Open acts on the project
    // just created.
    QCOMPARE(frame->GetDocument().GetSelectedProject(),
             frame->GetProjectList()->Row(frame->GetProjectList()->currentRow())->GetProject());
    QVERIFY(Enabled(frame, ID_PRJMGR_OPEN));
  }

  void answeringNoToTheDeleteQuestionChangesNothingAndYesDeletes() {
    rig_->Create("Hall");
    CLuventoEditPrjMgrFrameWnd* frame = Show();
    Select(frame, "Hall");
    QString question;
    // Armed before the command, because the question box is modal inside RunCommand.
    AnswerBox(&question, QMessageBox::No);
    frame->RunCommand(ID_PRJMGR_DELETE);
    QCOMPARE(question, QString("Delete project 'Hall'?"));
    // Pending events run once, so any rebuild would already show in the list.
    QTest::qWait(0);
    QCOMPARE(Rows(frame->GetProjectList()), (QStringList{"Hall", "Office"}));
    QCOMPARE(frame->GetProjectList()->currentItem()->text(), QString("Hall"));

    AnswerBox(&question, QMessageBox::Yes);
    frame->RunCommand(ID_PRJMGR_DELETE);
    QTRY_COMPARE(Rows(frame->GetProjectList()), QStringList{"Office"});
  }

  void theRenameDialogShowsARefusalAndStaysOpenUntilANameIsTaken() {
    rig_->Create("Hall");
    CLuventoEditPrjMgrFrameWnd* frame = Show();
    Select(frame, "Hall");
    QStringList statuses;
    WhenModal<CLuventoEditPrjMgrDlgPrjRename>([&statuses](CLuventoEditPrjMgrDlgPrjRename* dialog) {
      auto* name = dialog->findChild<QLineEdit*>("name");
      auto* status = dialog->findChild<QLabel*>("status");
      // Records the initial name and the field's length limit, 30.
      statuses << name->text() << QString::number(name->maxLength());
      // "office" differs from the existing Office only in case, yet it is refused. The status line
      // gives the reason, the typed name stays, and the dialog remains visible.
      name->setText("office");
      dialog->accept();
      statuses << name->text() << status->text() << QString::number(dialog->isVisible());
      name->setText("Foyer");
      // The second accept, with a free name, closes the dialog, and the rename appears once the
      // list is read again.
      dialog->accept();
    });
    frame->RunCommand(ID_PRJMGR_RENAME);
    // The typed name stays beside the reason.
    QCOMPARE(statuses, (QStringList{"Hall", "30", "office", "The name is already in use!", "1"}));
    QTRY_COMPARE(Rows(frame->GetProjectList()), (QStringList{"Foyer", "Office"}));
  }

  void aLongNameSurvivesOkUnchangedAndTypingStaysBounded() {
    const QString longName = QStringLiteral("Building 7, east wing, second floor lights");
    // The long name exceeds kMaxNameChars, yet it is shown in full and accepted unchanged.
    QVERIFY(longName.size() > CLuventoEditPrjMgrRenameTask::kMaxNameChars);
    rig_->Create(longName.toStdString());
    rig_->Create("Hall");
    CLuventoEditPrjMgrFrameWnd* frame = Show();
    Select(frame, longName);
    QString shown;
    WhenModal<CLuventoEditPrjMgrDlgPrjRename>([&shown](CLuventoEditPrjMgrDlgPrjRename* dialog) {
      shown = dialog->findChild<QLineEdit*>("name")->text();
      dialog->accept();
    });
    frame->RunCommand(ID_PRJMGR_RENAME);
    QCOMPARE(shown, longName);
    QTRY_COMPARE(Rows(frame->GetProjectList()), (QStringList{longName, "Hall", "Office"}));

    // A name of normal length: typing stops at the limit.
    int typed = 0;
    WhenModal<CLuventoEditPrjMgrDlgPrjRename>([&typed](CLuventoEditPrjMgrDlgPrjRename* dialog) {
      auto* name = dialog->findChild<QLineEdit*>("name");
      name->clear();
      // Typing 40 characters into a cleared field stops at kMaxNameChars.
      QTest::keyClicks(name, QString(40, QChar('a')));
      typed = name->text().size();
      dialog->reject();
    });
    Select(frame, "Hall");
    frame->RunCommand(ID_PRJMGR_RENAME);
    QCOMPARE(typed, CLuventoEditPrjMgrRenameTask::kMaxNameChars);
  }

  void aStoredPlacementIsUsedOnlyWithTwelveNumbersAndWrittenOnClose() {
    // Only eleven numbers, so the stored placement is ignored.
    settings_->store.WriteText("ProjectManagerPlacement", "Position", "0;1;-1;-1;-1;-1;30;40;730;640;100");
    mainWindow_->setGeometry(100, 50, 700, 550);
    CLuventoEditPrjMgrFrameWnd* frame = Show();
    // Eleven numbers: the default placement, centred on the main window.
    QCOMPARE(frame->geometry().size(), QSize(600, 450));
    // The frames' centres are compared, allowing a few pixels of difference.
    const QPoint off = frame->frameGeometry().center() - mainWindow_->frameGeometry().center();
    QVERIFY2(off.manhattanLength() <= 6, qPrintable(QString("%1,%2 off the centre").arg(off.x()).arg(off.y())));
    QTRY_COMPARE(frame->GetSplitter()->sizes().value(0), 200);
    frame->close();
    // The organizer is released after close returns, so the check polls.
    QTRY_VERIFY(!launcher_->GetOrganizer());
    const std::string written = settings_->Placement();
    // On close twelve numbers are written, the last two being 100 and the splitter's first size,
    // 200.
    QCOMPARE(QString::fromStdString(written).split(';').size(), 12);
    QVERIFY2(QString::fromStdString(written).endsWith(";100;200"), written.c_str());

    settings_->store.WriteText("ProjectManagerPlacement", "Position", "0;1;-1;-1;-1;-1;30;40;730;640;7;150");
    frame = launcher_->ShowProjectOrganizer();
    // The fields 30;40;730;640 give a 700 by 600 rectangle at (30,40): 730-30 and 640-40. The
    // twelfth number, 150, is the splitter's first size.
    QCOMPARE(frame->geometry(), QRect(30, 40, 700, 600));
    QTRY_COMPARE(frame->GetSplitter()->sizes().value(0), 150);
    frame->GetSplitter()->setSizes({170, 400});
    frame->close();
    QTRY_VERIFY(!launcher_->GetOrganizer());
    // The eleventh number is written back as 100 rather than the stored 7, and the twelfth as the
    // new splitter size, 170.
    QCOMPARE(QString::fromStdString(settings_->Placement()), QString("0;1;-1;-1;-1;-1;30;40;730;640;100;170"));
  }

  void theOrganizerCannotBeMadeSmallerThan400By300() {
    CLuventoEditPrjMgrFrameWnd* frame = Show();
    QCOMPARE(frame->minimumSize(), QSize(400, 300));
    // A request below the minimum is clamped to 400 by 300.
    frame->resize(120, 90);
    QCOMPARE(frame->size(), QSize(400, 300));
  }

  void openingAProjectSwitchesTheMainWindowToItAndClosesTheOrganizer() {
    const GUID hall = rig_->Create("Hall");
    CLuventoEditPrjMgrFrameWnd* frame = Show();
    // The organizer must be the active window so that the Return key reaches its list.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(frame));
    Select(frame, "Hall");
    // Return on the selected row opens it: the main document switches to Hall, the organizer
    // closes, focus returns to the main window and no wait cursor is left.
    QTest::keyClick(frame->GetProjectList(), Qt::Key_Return);
    QCOMPARE(rig_->main.doc.GetProjectId(), hall);
    QCOMPARE(rig_->main.doc.GetTitle(), std::string("Hall"));
    QTRY_VERIFY(!launcher_->GetOrganizer());
    QTRY_COMPARE(QApplication::activeWindow(), mainWindow_.get());
    QVERIFY(!QApplication::overrideCursor());
  }

  void openingAProjectAnotherProcessHoldsEndsWithTheLockMessage() {
    const GUID hall = rig_->Create("Hall");
    const auto lockFile = rig_->main.suite.data.Path() / "Projects" / hall.ToString36() / ".lock";
    QProcess holder;
    // flock -n takes the project's lock file, prints "locked" and keeps holding it while cat waits
    // on stdin.
    holder.start("flock", {"-n", QString::fromStdString(lockFile.string()), "-c", "echo locked; cat"});
    QVERIFY(holder.waitForReadyRead(5000));
    // Waiting for the output ensures the lock is held before the organizer tries to open the
    // project.
    QCOMPARE(holder.readAll(), QByteArray("locked\n"));

    CLuventoEditPrjMgrFrameWnd* frame = Show();
    Select(frame, "Hall");
    // A double click is the second press on the row pressed just before.
    const QPoint row = frame->GetProjectList()->visualItemRect(frame->GetProjectList()->currentItem()).center();
    QTest::mouseClick(frame->GetProjectList()->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(frame->GetProjectList()->viewport(), Qt::LeftButton, {}, row);
    // The rig records exactly one message box and a quit code of -1, and no project is opened.
    QCOMPARE(rig_->main.ui.boxes, std::vector<std::string>{"Current project is locked!"});
    QCOMPARE(rig_->main.ui.quitCodes, std::vector<int>{-1});
    QVERIFY(!rig_->main.doc.HasProject());
    // Closing stdin ends cat, which releases the lock and lets the process finish.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
  }
};

QTEST_MAIN(PrjMgrWindowTest)
#include "PrjMgrWindowTest.moc"
