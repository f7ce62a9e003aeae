// The settings dialogs, alone and opened by the main document's commands on a project in
// the embedded suite; each modal dialog is filled in and closed by the test.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

#include "BoxServer.h"
#include "EditorTestSupport.h"
#include "app/LuventoDocCommands.h"
#include "ui/editor/DlgArchiveSettings.h"
#include "ui/editor/DlgLuventoInstSettings.h"
#include "ui/editor/LuventoEditDialogControls.h"

using namespace testing_support;
using Controls = CLuventoEditDialogControls;

namespace {

// Finds a dialog's child control by its numeric id. If the control is missing, qFatal ends the
// test run with the id, instead of letting a null pointer crash later.
template <class T = QLineEdit>
T* Control(QWidget* dialog, int id) {
  T* control = Controls::Find<T>(*dialog, id);
  if (!control) qFatal("no control %d", id);
  return control;
}

// Clicking OK runs the dialog's own accept handling, including its checks, so a refused value
// leaves the dialog open.
void ClickOk(QWidget* dialog) { dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }

}  // namespace

// Each test function runs on a fresh document rig that init opens and cleanup destroys. Modal
// dialogs are driven from callbacks registered with WhenModal before the command that opens them.
class EditorDialogsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<DocRig> rig_;
  editor_test::DialogUi ui_;

 private slots:
  void init() {
    rig_ = std::make_unique<DocRig>();
    QCOMPARE(rig_->Open(), S_OK);
    rig_->suite.app.RecomputeMayEdit();
    // The document reads the selected installation from ui_. Tests set ui_.selected before issuing
    // the installation settings command.
    rig_->doc.SetUserInterface(&ui_);
  }
  void cleanup() { rig_.reset(); }

  // The room typed before All rooms is checked, and the room shown afterwards. 0, 9, a non-number
  // and an empty field become 1, while 5 and 8 stay as typed.
  void checkingAllRoomsLeavesAValidRoom_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0") << "0" << "1";
    QTest::newRow("9") << "9" << "1";
    QTest::newRow("5") << "5" << "5";
    QTest::newRow("8") << "8" << "8";
    QTest::newRow("not a number") << "x" << "1";
    QTest::newRow("empty") << "" << "1";
  }
  // Checking All rooms disables the room field and replaces an invalid room with 1. Unchecking
  // enables the field again and keeps the value.
  void checkingAllRoomsLeavesAValidRoom() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    CDlgLuventoInstSettings dialog;
    dialog.show();
    QLineEdit* room = Control(&dialog, CDlgLuventoInstSettings::IDC_ROOM);
    auto* allRooms = Control<QCheckBox>(&dialog, CDlgLuventoInstSettings::IDC_ALL_ROOMS);
    QCOMPARE(room->text(), QString("1"));
    room->setText(typed);
    allRooms->click();
    QCOMPARE(room->text(), shown);
    QVERIFY(!room->isEnabled());
    allRooms->click();
    QVERIFY(room->isEnabled());
  }

  void okChecksTheRoomAndTheName() {
    CDlgLuventoInstSettings dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("Luvento installation settings"));
    QLineEdit* name = Control(&dialog, CDlgLuventoInstSettings::IDC_NAME);
    QLineEdit* room = Control(&dialog, CDlgLuventoInstSettings::IDC_ROOM);
    Control(&dialog, CDlgLuventoInstSettings::IDC_ADDRESS)->setText("http://10.0.0.7/cmd");
    QCOMPARE(Control(&dialog, CDlgLuventoInstSettings::IDC_PASSWORD)->echoMode(), QLineEdit::Password);
    for (int id : {CDlgLuventoInstSettings::IDC_NAME, CDlgLuventoInstSettings::IDC_ADDRESS,
                   CDlgLuventoInstSettings::IDC_USER_NAME, CDlgLuventoInstSettings::IDC_PASSWORD})
      QCOMPARE(Control(&dialog, id)->maxLength(), 40);
    // The room field accepts a single character, so 0 and 9 are the only out-of-range digits a
    // user can type.
    QCOMPARE(room->maxLength(), 1);

    struct Case {
      const char* name;
      const char* room;
      const char* message;  // null: no message box
      QLineEdit* focus;
    } refused[] = {{"Hall", "9", "Please enter an integer between 1 and 8.", room},
                   {"Hall", "0", "Please enter an integer between 1 and 8.", room},
                   {"Hall", "", "Please enter a positive integer.", room},
                   {"", "3", nullptr, name}};
    for (const Case& c : refused) {
      name->setText(c.name);
      room->setText(c.room);
      // Focus is moved to the dialog first, so the focus check proves that OK moved it to the
      // field.
      dialog.setFocus();
      QString message;
      // The answer is arranged before the click, because the modal message box opens during the
      // click. The box's text is stored in message.
      if (c.message) editor_test::AnswerMessageBox(&message, &dialog);
      ClickOk(&dialog);
      QVERIFY2(dialog.isVisible(), c.room);
      QCOMPARE(message, QString(c.message ? c.message : ""));
      QCOMPARE(dialog.focusWidget(), c.focus);
    }
    name->setText("Hall");
    room->setText("3");
    ClickOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.GetData().name, std::string("Hall"));
    // The room is taken from the text "3" as the number 3.
    QCOMPARE(dialog.GetData().room, 3u);
  }

  // The reason stands in the dialog, which stays open with the address focused.
  void anAddressIsCheckedWhileTypedAndAtOk() {
    // Typing runs the address check at once: the reason becomes visible and the Test button is
    // disabled.
    CDlgLuventoInstSettings dialog;
    dialog.show();
    Control(&dialog, CDlgLuventoInstSettings::IDC_NAME)->setText("Store room");
    QLineEdit* address = Control(&dialog, CDlgLuventoInstSettings::IDC_ADDRESS);
    QTest::keyClicks(address, "lamp store room");
    QVERIFY(dialog.AddressProblem().isVisible());
    QVERIFY2(dialog.AddressProblem().text().contains("no spaces"), qPrintable(dialog.AddressProblem().text()));
    QVERIFY(!dialog.TestButton().isEnabled());
    dialog.setFocus();
    ClickOk(&dialog);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.focusWidget(), address);

    address->setText("https://10.0.0.7/cmd");  // set, not typed: OK checks it all the same
    ClickOk(&dialog);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.AddressProblem().text().contains("Only http://"));

    address->clear();
    // An address without a scheme passes the check and is stored exactly as typed.
    QTest::keyClicks(address, "10.0.0.7:8080/cmd");
    QVERIFY(!dialog.AddressProblem().isVisible());
    QVERIFY(dialog.TestButton().isEnabled());
    ClickOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.GetData().url, std::string("10.0.0.7:8080/cmd"));
  }

  // "Test" sends one request without parameters and shows how the box answered: the whole
  // answer, wrapped to the dialog's width, above the buttons (the dialog grows for it).
  void testShowsTheAnswerOfTheBox() {
    // A local box server answers the requests. The refusing address uses a free loopback port, so
    // that connection fails.
    BoxServer box;
    const QString base = QString("http://127.0.0.1:%1").arg(box.Port());
    const QString refusing = QString("http://127.0.0.1:%1/box").arg(FreeLoopbackPort());
    struct Case {
      QString address, user, password;
      QString answer;      // the start of the answer shown
      QString seen;        // the box's last log line: the target and status; empty: nothing
      std::size_t logged;  // Digest: the challenge, then the request with credentials
    } cases[] = {
        {base + "/box", "", "", "reached (HTTP 200, ", "/box 200", 1},
        {base + "/secure/box", BoxServer::kUser, BoxServer::kPassword, "reached (HTTP 200, ", "/secure/box 200", 2},
        {base + "/secure/box", BoxServer::kUser, "wrong", "credentials refused (HTTP 401, ", "/secure/box 401", 2},
        {base + "/missing", "", "", "reached (HTTP 404, ", "/missing 404", 1},
        {refusing, "", "", "no answer (after ", "", 0},
    };
    for (const Case& c : cases) {
      CDlgLuventoInstSettings dialog;
      dialog.show();
      dialog.resize(360, dialog.height());  // narrow: the longer answers take several lines
      Control(&dialog, CDlgLuventoInstSettings::IDC_ADDRESS)->setText(c.address);
      Control(&dialog, CDlgLuventoInstSettings::IDC_USER_NAME)->setText(c.user);
      Control(&dialog, CDlgLuventoInstSettings::IDC_PASSWORD)->setText(c.password);
      // Mark notes the current end of the box's access log, so LinesSince sees only the requests
      // of this case.
      const std::size_t mark = box.Mark();
      dialog.TestButton().click();
      // The test runs in the background, and the button stays disabled until it ends, for at most
      // 15 seconds here.
      QVERIFY(!dialog.TestButton().isEnabled());  // one test at a time
      QTRY_VERIFY_WITH_TIMEOUT(dialog.TestButton().isEnabled(), 15000);
      const QString answer = dialog.TestAnswer().text();
      QVERIFY2(answer.startsWith(c.answer), qPrintable(c.address + ": " + answer));
      // Pending events are processed so the layout has given the answer label its final geometry
      // before the size checks.
      QCoreApplication::processEvents();
      const QLabel& shown = dialog.TestAnswer();
      QVERIFY(shown.isVisible());
      // The label is at least as tall as its text needs at its current width, so no wrapped line
      // is cut off.
      QVERIFY2(shown.height() >= shown.heightForWidth(shown.width()), qPrintable(answer));
      const auto* buttons = dialog.findChild<QDialogButtonBox*>();
      // The bottom of the label lies at or above the top of the button box.
      QVERIFY(shown.mapTo(&dialog, QPoint(0, shown.height())).y() <= buttons->mapTo(&dialog, QPoint(0, 0)).y());
      if (c.answer.startsWith("credentials"))  // the advice makes it long
        QVERIFY2(shown.heightForWidth(shown.width()) >= 2 * shown.fontMetrics().lineSpacing(),
                 qPrintable(QString("%1 px wide: %2").arg(shown.width()).arg(answer)));
      // A refused connection leaves nothing in the box's log, so only the shown answer is checked.
      if (c.seen.isEmpty()) {
        QVERIFY2(answer.contains("Couldn't connect to server"), qPrintable(answer));
        continue;
      }
      // Digest answers 401 first and then takes the request: the last line tells.
      std::vector<AccessLogLine> lines = box.LinesSince(mark, c.logged);
      // The digest cases expect two log lines, the challenge and the authenticated request, and
      // the others expect one.
      QCOMPARE(lines.size(), c.logged);
      const AccessLogLine& last = lines.back();
      QCOMPARE(QString::fromStdString(last.Target()) + " " + QString::number(last.status), c.seen);
    }
  }

  void theInstallationCommandsOpenTheDialog() {
    rig_->observer.updates.clear();
    // The callback fills in the dialog that the new-installation command opens modally.
    editor_test::WhenModal([](QWidget* dialog) {
      Control(dialog, CDlgLuventoInstSettings::IDC_NAME)->setText("Lobby");
      Control(dialog, CDlgLuventoInstSettings::IDC_ADDRESS)->setText("http://10.0.0.7/cmd");
      Control(dialog, CDlgLuventoInstSettings::IDC_ROOM)->setText("4");
      Control<QCheckBox>(dialog, CDlgLuventoInstSettings::IDC_ALL_ROOMS)->click();
      Control(dialog, CDlgLuventoInstSettings::IDC_USER_NAME)->setText("installer");
      Control(dialog, CDlgLuventoInstSettings::IDC_PASSWORD)->setText("secret");
      ClickOk(dialog);
    });
    QCOMPARE(rig_->doc.OnCommand(ID_LUVENTO_NEW_INSTALLATION), S_OK);
    QCOMPARE(rig_->doc.GetInstallations().GetCount(), 1);
    CLuventoInstallation& inst = *rig_->doc.GetInstallations().GetAt(0);
    QCOMPARE(std::make_tuple(inst.GetName(), inst.GetUrl(), inst.GetUserName(), inst.GetPassword()),
             std::make_tuple(std::string("Lobby"), std::string("http://10.0.0.7/cmd"), std::string("installer"),
                             std::string("secret")));
    // The room typed as 4 is stored as 3. The settings dialog below shows it as 4 again.
    QCOMPARE(inst.GetRoom(), 3u);
    QVERIFY(inst.GetAllRooms());
    // Adding the installation produced exactly one observer update, of type 1.
    QCOMPARE(rig_->observer.Types(), std::vector<std::int32_t>{1});

    ui_.selected = inst.GetGid();
    QString shownRoom;
    bool roomEnabled = true;
    // Reopening shows the stored room 4 disabled, because All rooms is set. Clicking the box
    // clears it, and OK stores that.
    editor_test::WhenModal([&](QWidget* dialog) {
      shownRoom = Control(dialog, CDlgLuventoInstSettings::IDC_ROOM)->text();
      roomEnabled = Control(dialog, CDlgLuventoInstSettings::IDC_ROOM)->isEnabled();
      Control<QCheckBox>(dialog, CDlgLuventoInstSettings::IDC_ALL_ROOMS)->click();
      ClickOk(dialog);
    });
    QCOMPARE(rig_->doc.OnCommand(ID_LUVENTO_INSTALLATION_SETTINGS), S_OK);
    QCOMPARE(shownRoom, QString("4"));
    QVERIFY(!roomEnabled);
    QVERIFY(!inst.GetAllRooms());

    // Cancel changes nothing.
    editor_test::WhenModal([](QWidget* dialog) {
      Control(dialog, CDlgLuventoInstSettings::IDC_NAME)->setText("Other");
      static_cast<QDialog*>(dialog)->reject();
    });
    QCOMPARE(rig_->doc.OnCommand(ID_LUVENTO_INSTALLATION_SETTINGS), S_OK);
    QCOMPARE(inst.GetName(), std::string("Lobby"));
  }

  // Values written by another tool or an older version may be longer than what the
  // dialog lets a user type: OK without a change must keep them whole.
  void aLongStoredValueSurvivesOkAndTypingStaysBounded_data() {
    QTest::addColumn<int>("id");
    QTest::newRow("name") << int(CDlgLuventoInstSettings::IDC_NAME);
    QTest::newRow("address") << int(CDlgLuventoInstSettings::IDC_ADDRESS);
    QTest::newRow("user name") << int(CDlgLuventoInstSettings::IDC_USER_NAME);
    QTest::newRow("password") << int(CDlgLuventoInstSettings::IDC_PASSWORD);
  }
  void aLongStoredValueSurvivesOkAndTypingStaysBounded() {
    QFETCH(int, id);
    constexpr int kLimit = CDlgLuventoInstSettings::kTextLimit;
    // Pads head with 'x' to kLimit + 20 characters, so each stored value exceeds the typing limit
    // by 20.
    auto longText = [](const std::string& head) { return head + std::string(kLimit + 20 - head.size(), 'x'); };
    CLuventoInstallation& inst = *rig_->doc.GetInstallations().AddNew();
    inst.SetName(longText("Hall "));
    inst.SetUrl(longText("http://lighting-hall.example.org:8080/"));
    inst.SetUserName(longText("installer-"));
    inst.SetPassword(longText("secret-"));
    const auto before = std::make_tuple(inst.GetName(), inst.GetUrl(), inst.GetUserName(), inst.GetPassword());
    ui_.selected = inst.GetGid();
    QString shown;
    bool fits = false;
    editor_test::WhenModal([&](QWidget* dialog) {
      QLineEdit* edit = Control(dialog, id);
      shown = edit->text();
      // A password field is exempt from the width check, since its display text is masked.
      fits = edit->echoMode() == QLineEdit::Password ||
             edit->width() > edit->fontMetrics().horizontalAdvance(edit->displayText());
      ClickOk(dialog);
    });
    QCOMPARE(rig_->doc.OnCommand(ID_LUVENTO_INSTALLATION_SETTINGS), S_OK);
    // The field shows the whole stored value, not one cut to its typing limit.
    QCOMPARE(shown.size(), kLimit + 20);
    QVERIFY2(fits, "the dialog is wide enough for the whole value");
    QCOMPARE(std::make_tuple(inst.GetName(), inst.GetUrl(), inst.GetUserName(), inst.GetPassword()), before);

    CDlgLuventoInstSettings dialog;
    dialog.show();
    QLineEdit* edit = Control(&dialog, id);
    // Typing stops at kLimit characters, and a tooltip gives the reason.
    QTest::keyClicks(edit, QString(kLimit + 10, QChar('a')));
    QCOMPARE(edit->text().size(), kLimit);
    QCOMPARE(QToolTip::text(), QString("At most %1 characters.").arg(kLimit));  // not cut without a word
    QToolTip::hideText();
    // A long value can be shortened, not lengthened.
    dialog.SetData({.name = std::get<0>(before), .url = std::get<1>(before), .userName = std::get<2>(before),
                    .password = std::get<3>(before)});
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("zz"));
    QCOMPARE(edit->text().size(), kLimit + 20);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text().size(), kLimit + 19);
  }

  // While all installations are connected, the settings command is disabled and OnCommand returns
  // S_FALSE without opening the dialog.
  void editingAnInstallationIsOffWhileConnected() {
    CLuventoInstallation& inst = *rig_->doc.GetInstallations().AddNew();
    ui_.selected = inst.GetGid();
    QVERIFY(rig_->doc.IsCommandEnabled(ID_LUVENTO_INSTALLATION_SETTINGS));
    rig_->doc.Connect();
    QVERIFY(rig_->doc.GetInstallations().AreAllConnected());
    QVERIFY(!rig_->doc.IsCommandEnabled(ID_LUVENTO_INSTALLATION_SETTINGS));
    QCOMPARE(rig_->doc.OnCommand(ID_LUVENTO_INSTALLATION_SETTINGS), S_FALSE);
    rig_->doc.Disconnect();
    QVERIFY(rig_->doc.IsCommandEnabled(ID_LUVENTO_INSTALLATION_SETTINGS));
  }

  // The file size is shown in kilobytes and stored in bytes: 1000000 is shown as 1000, and 250
  // typed is stored as 250000. The archive size 20 is shown and stored unchanged.
  void archiveSizesAreShownInKilobytesAndStoredInBytes() {
    rig_->settings.maxFileSize = 1000000;
    rig_->settings.maxArchiveSize = 20;
    QString shownFile, shownArchive, message;
    editor_test::WhenModal([&](QWidget* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("Message archive settings"));
      QCOMPARE(Control<QGroupBox>(dialog, CDlgArchiveSettings::IDC_SETTINGS_GROUP)->title(), QString("Settings"));
      QLineEdit* file = Control(dialog, CDlgArchiveSettings::IDC_FILE_SIZE);
      shownFile = file->text();
      shownArchive = Control(dialog, CDlgArchiveSettings::IDC_ARCHIVE_SIZE)->text();
      // 50 is below the accepted range of 100 to 10000, so the first OK is refused with a message.
      file->setText("50");
      editor_test::AnswerMessageBox(&message, dialog);
      ClickOk(dialog);
      // If the refused OK closed the dialog anyway, the callback stops here, and the checks after
      // the command report it.
      if (!dialog->isVisible()) return;
      file->setText("250");
      ClickOk(dialog);
    });
    QCOMPARE(rig_->doc.OnCommand(ID_LUVENTO_ARCHIVE_SETTINGS), S_OK);
    QCOMPARE(std::make_pair(shownFile, shownArchive), std::make_pair(QString("1000"), QString("20")));
    QCOMPARE(message, QString("Please enter an integer between 100 and 10000."));
    QCOMPARE(rig_->settings.maxFileSize, 250000u);
    QCOMPARE(rig_->settings.maxArchiveSize, 20u);

    // A size beyond the edits' few digits is shown whole and refused by the range
    // check, never cut into a different number that OK would store.
    rig_->settings.maxFileSize = 123456789;
    rig_->settings.maxArchiveSize = 1000;
    message.clear();
    editor_test::WhenModal([&](QWidget* dialog) {
      shownFile = Control(dialog, CDlgArchiveSettings::IDC_FILE_SIZE)->text();
      shownArchive = Control(dialog, CDlgArchiveSettings::IDC_ARCHIVE_SIZE)->text();
      editor_test::AnswerMessageBox(&message, dialog);
      ClickOk(dialog);
      // After the refused OK the dialog is cancelled, so neither stored size changes.
      static_cast<QDialog*>(dialog)->reject();
    });
    QCOMPARE(rig_->doc.OnCommand(ID_LUVENTO_ARCHIVE_SETTINGS), S_OK);
    // 123456789 bytes is 123456 whole kilobytes, which is above 10000, so OK refuses it rather
    // than storing a different value.
    QCOMPARE(std::make_pair(shownFile, shownArchive), std::make_pair(QString("123456"), QString("1000")));
    QCOMPARE(message, QString("Please enter an integer between 100 and 10000."));
    QCOMPARE(rig_->settings.maxFileSize, 123456789u);
    QCOMPARE(rig_->settings.maxArchiveSize, 1000u);
  }

  void unlimitedStoresZeroAndShowsTen() {
    rig_->settings.maxFileSize = 1000000;
    rig_->settings.maxArchiveSize = 20;
    QString message;
    bool enabledAfterRefusal = false, enabledAfterClick = true;
    editor_test::WhenModal([&](QWidget* dialog) {
      QLineEdit* file = Control(dialog, CDlgArchiveSettings::IDC_FILE_SIZE);
      // Checking Unlimited disables the archive size field, and OK then stores an archive size of
      // 0.
      auto* unlimited = Control<QCheckBox>(dialog, CDlgArchiveSettings::IDC_UNLIMITED);
      QCOMPARE(unlimited->text(), QString(" Unlimited"));
      // An out-of-range size is reported first and the archive size stays as it was.
      file->setText("5");
      editor_test::AnswerMessageBox(&message, dialog);
      unlimited->click();
      enabledAfterRefusal = Control(dialog, CDlgArchiveSettings::IDC_ARCHIVE_SIZE)->isEnabled();
      file->setText("1000");
      // The box is reset to unchecked whatever the refused click left it at, so the next click is
      // sure to check it.
      unlimited->setChecked(false);
      unlimited->click();
      enabledAfterClick = Control(dialog, CDlgArchiveSettings::IDC_ARCHIVE_SIZE)->isEnabled();
      ClickOk(dialog);
    });
    QCOMPARE(rig_->doc.OnCommand(ID_LUVENTO_ARCHIVE_SETTINGS), S_OK);
    QCOMPARE(message, QString("Please enter an integer between 100 and 10000."));
    QVERIFY(enabledAfterRefusal);
    QVERIFY(!enabledAfterClick);
    QCOMPARE(rig_->settings.maxArchiveSize, 0u);

    // Reopening with an archive size of 0 shows 10 in the disabled archive size field, with
    // Unlimited checked.
    QString shown;
    bool checked = false, enabled = true;
    editor_test::WhenModal([&](QWidget* dialog) {
      shown = Control(dialog, CDlgArchiveSettings::IDC_ARCHIVE_SIZE)->text();
      enabled = Control(dialog, CDlgArchiveSettings::IDC_ARCHIVE_SIZE)->isEnabled();
      checked = Control<QCheckBox>(dialog, CDlgArchiveSettings::IDC_UNLIMITED)->isChecked();
      Control(dialog, CDlgArchiveSettings::IDC_FILE_SIZE)->setText("300");
      static_cast<QDialog*>(dialog)->reject();
    });
    QCOMPARE(rig_->doc.OnCommand(ID_LUVENTO_ARCHIVE_SETTINGS), S_OK);
    QCOMPARE(shown, QString("10"));
    QVERIFY(checked && !enabled);
    // The 300 typed before the cancel was not stored.
    QCOMPARE(rig_->settings.maxFileSize, 1000000u);  // cancelled
  }

  void luventoSettingsAndProjectPropertiesThroughTheirCommands() {
    bool shownChecked = true;
    editor_test::WhenModal([&](QWidget* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("Luvento Settings"));
      auto* box = Control<QCheckBox>(dialog, 1076);
      QCOMPARE(box->text(), QString("Connect to the boxes automatically when the project is opened"));
      shownChecked = box->isChecked();
      box->click();
      ClickOk(dialog);
    });
    QCOMPARE(rig_->doc.OnCommand(ID_LUVENTO_SETTINGS), S_OK);
    // The box was shown unchecked, and clicking it turned on connecting at start.
    QVERIFY(!shownChecked);
    QVERIFY(rig_->doc.GetConnectAtStart());

    editor_test::WhenModal([&](QWidget* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("Project properties"));
      QCOMPARE(Control<QGroupBox>(dialog, 1056)->title(), QString("Edit author name and description"));
      Control(dialog, 1054)->setText("Ada Brandt");
      Control<QPlainTextEdit>(dialog, 1055)->setPlainText("Ground floor\nEast wing");
      ClickOk(dialog);
    });
    QCOMPARE(rig_->doc.OnCommand(ID_LUVENTO_PROJECT_PROPERTIES), S_OK);
    // The author and description are read back through the project model to confirm that OK wrote
    // them to the project record.
    ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectInfo> record;
    QCOMPARE(rig_->doc.GetProjectModel()->GetProjectInfo(record.Put()), S_OK);
    std::string author, description;
    record->GetAuthor(&author);
    record->GetDescription(&description);
    QCOMPARE(author, std::string("Ada Brandt"));
    QCOMPARE(description, std::string("Ground floor\nEast wing"));

    QString shownAuthor;
    // A cancelled properties dialog leaves the stored author as it was.
    editor_test::WhenModal([&](QWidget* dialog) {
      shownAuthor = Control(dialog, 1054)->text();
      Control(dialog, 1054)->setText("Nobody");
      static_cast<QDialog*>(dialog)->reject();
    });
    QCOMPARE(rig_->doc.OnCommand(ID_LUVENTO_PROJECT_PROPERTIES), S_OK);
    QCOMPARE(shownAuthor, QString("Ada Brandt"));
    QCOMPARE(rig_->doc.GetProjectModel()->GetProjectInfo(record.Put()), S_OK);
    record->GetAuthor(&author);
    QCOMPARE(author, std::string("Ada Brandt"));
  }
};

QTEST_MAIN(EditorDialogsTest)
#include "EditorDialogsTest.moc"
