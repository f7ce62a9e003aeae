// User login offscreen: the login port's results, the two dialogs, the "User login" and
// "User logout" commands, and the user pane and edit right after the station's logins.
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "ShellRig.h"
#include "platform/ComError.h"
#include "suite/IKelALogin.h"
#include "suite/IKelAStationSession.h"
#include "suite/KelStationLogin.h"
#include "ui/shell/KelUtilAuthDlgLogin.h"
#include "ui/shell/KelUtilAuthDlgLoginErr.h"

using shell_test::RigOptions;
using shell_test::ShellRig;

namespace {

// A login service whose answers the test sets, and which remembers what it was asked.
class FakeLogin final : public ComObject<IKelALogin> {
 public:
  // A set raise wins over every other field, so it throws even when a user is set; with no user
  // the call answers not-logged-in and leaves *name as it was.
  HRESULT GetCurrentUser(std::string* name) override {
    if (raise) throw ComError(raise, IKelALogin::IID);
    if (user.empty()) return suite::KELA_E_NOT_LOGGED_IN;
    *name = user;
    return S_OK;
  }
  // Records the attempt before answering, so refused tries show up in logins too; a raised call
  // records nothing.
  HRESULT Login(const std::string& name, const std::string& password) override {
    if (raise) throw ComError(raise, IKelALogin::IID);
    logins.emplace_back(name, password);
    return loginResult;
  }
  // The port's Logout() takes no flags, and the test below expects it to pass 1 here.
  HRESULT Logout(std::int32_t flags) override {
    if (raise) throw ComError(raise, IKelALogin::IID);
    logoutFlags.push_back(flags);
    return S_OK;
  }
  // The right asked for is ignored: every right gets the same rightResult.
  HRESULT CheckRight(const GUID&) override {
    if (raise) throw ComError(raise, IKelALogin::IID);
    return rightResult;
  }
  // Refuses on every call and never looks at raise, so the raise switch does not reach this
  // method.
  HRESULT LoginSessionUser() override { return E_ACCESSDENIED; }

  std::string user;
  HRESULT loginResult = S_OK;
  HRESULT rightResult = S_OK;
  // Raised as a COM error by every operation, when set.
  HRESULT raise = S_OK;
  // Name and password of each Login call that was not raised, in call order.
  std::vector<std::pair<std::string, std::string>> logins;
  std::vector<std::int32_t> logoutFlags;
};

// A station object that only has a login service.
class FakeStationObject final : public ComObject<IKelAStationSession> {
 public:
  // Both stubs only satisfy the interface; the object's purpose is to lack a login service.
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT GetProjectSource(IUnknown**) override { return E_NOTIMPL; }
};

// Runs the action on the next modal dialog that opens.
template <class Action>
void OnNextModal(Action action) {
  // A zero timer fires once the caller has entered the blocking call that opens the dialog, so
  // this must be armed before that call. It then polls for up to five seconds, and the action gets
  // nullptr if no modal widget appeared, so every action must cope with null.
  QTimer::singleShot(0, [action] {
    QElapsedTimer waited;
    waited.start();
    while (!QApplication::activeModalWidget() && waited.elapsed() < 5000) QCoreApplication::processEvents();
    action(QApplication::activeModalWidget());
  });
}

}  // namespace

class UserLoginTest : public QObject {
  Q_OBJECT

 private slots:
  // A port never attached answers E_FAIL to everything and must not write to the out parameter.
  void detachedPortFailsEverything() {
    CKelUtilAuthPort port;
    std::string name = "unchanged";
    QCOMPARE(port.GetCurrentUser(&name), E_FAIL);
    QCOMPARE(name, std::string("unchanged"));
    QCOMPARE(port.Login("anna", "x"), E_FAIL);
    QCOMPARE(port.Logout(), E_FAIL);
    QCOMPARE(port.CheckRight(suite::RIGHT_Edit), E_FAIL);
  }

  // Traces each result through the port: empty user gives KELA_E_NOT_LOGGED_IN, then "anna" is
  // returned, and a refusal from the service comes back unchanged rather than as E_FAIL.
  void attachedPortPassesTheServicesAnswersOn() {
    auto login = MakeCom<FakeLogin>();
    CKelUtilAuthPort port;
    port.Attach(login.Get());
    std::string name;
    QCOMPARE(port.GetCurrentUser(&name), suite::KELA_E_NOT_LOGGED_IN);
    login->user = "anna";
    QCOMPARE(port.GetCurrentUser(&name), S_OK);
    QCOMPARE(name, std::string("anna"));
    login->loginResult = E_ACCESSDENIED;
    QCOMPARE(port.Login("anna", "pw"), E_ACCESSDENIED);
    QCOMPARE(port.Logout(), S_OK);
    QCOMPARE(login->logoutFlags, std::vector<std::int32_t>({1}));
    login->rightResult = E_ACCESSDENIED;
    QCOMPARE(port.CheckRight(suite::RIGHT_Edit), E_ACCESSDENIED);
    // Failures the service raises come back as results.
    login->raise = E_UNEXPECTED;
    QCOMPARE(port.GetCurrentUser(&name), E_UNEXPECTED);
    QCOMPARE(port.Login("anna", "pw"), E_UNEXPECTED);
    QCOMPARE(port.Logout(), E_UNEXPECTED);
    QCOMPARE(port.CheckRight(suite::RIGHT_Edit), E_UNEXPECTED);
    login->raise = S_OK;
    // After Detach the port is back to the detached behaviour above.
    port.Detach();
    QCOMPARE(port.GetCurrentUser(&name), E_FAIL);
    // An object without a login service cannot be attached.
    auto station = MakeCom<FakeStationObject>();
    // A failed Attach must also leave the port unattached, checked on the next line.
    QVERIFY_THROWS_EXCEPTION(ComError, port.Attach(station.Get()));
    QVERIFY(!port.IsAttached());
  }

  void loginDialogLooksAsSpecified() {
    CKelUtilAuthDlgLogin dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QString("Login"));
    auto* group = dialog.findChild<QGroupBox*>();
    QVERIFY(group);
    QCOMPARE(group->title(), QString("User"));
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    QVERIFY(labels.contains("Name:"));
    QVERIFY(labels.contains("Password:"));
    QCOMPARE(dialog.NameEdit().property("controlId").toInt(), 1001);
    QCOMPARE(dialog.PasswordEdit().property("controlId").toInt(), 1002);
    QCOMPARE(dialog.PasswordEdit().echoMode(), QLineEdit::Password);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons->button(QDialogButtonBox::Ok));
    QVERIFY(buttons->button(QDialogButtonBox::Cancel));

    CKelUtilAuthDlgLoginErr error;
    QCOMPARE(error.windowTitle(), QString("Login"));
    QCOMPARE(error.findChild<QGroupBox*>()->title(), QString("Error"));
    QCOMPARE(error.findChild<QLabel*>("ErrorText")->text(), QString("Login failed!"));
  }

  // Without a port, OK neither closes the dialog nor sets a result, so result() stays at its
  // initial 0.
  void okWithoutAPortDoesNothing() {
    CKelUtilAuthDlgLogin dialog(nullptr);
    dialog.show();
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
  }

  // The dialog does not check for an empty name itself; it passes it on and closes on the
  // service's S_OK.
  void emptyNameStillAsksTheService() {
    auto login = MakeCom<FakeLogin>();
    CKelUtilAuthPort port;
    port.Attach(login.Get());
    CKelUtilAuthDlgLogin dialog(&port);
    dialog.show();
    dialog.accept();
    QCOMPARE(login->logins.size(), size_t(1));
    QCOMPARE(login->logins[0].first, std::string());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  // The error dialog opens modally inside accept(), so accept() blocks until the armed action
  // closes it; the failure count then reads 1 and the dialog stays open.
  void refusedLoginShowsTheErrorAndStaysOpen() {
    auto login = MakeCom<FakeLogin>();
    login->loginResult = E_ACCESSDENIED;
    CKelUtilAuthPort port;
    port.Attach(login.Get());
    CKelUtilAuthDlgLogin dialog(&port);
    dialog.show();
    dialog.NameEdit().setText("anna");
    dialog.PasswordEdit().setText("wrong");
    QString shown;
    OnNextModal([&](QWidget* modal) {
      if (auto* error = qobject_cast<CKelUtilAuthDlgLoginErr*>(modal)) {
        shown = error->findChild<QLabel*>("ErrorText")->text();
        error->accept();
      }
    });
    dialog.accept();
    QCOMPARE(shown, QString("Login failed!"));
    QCOMPARE(dialog.GetFailureCount(), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(login->logins.back(), std::make_pair(std::string("anna"), std::string("wrong")));
    // Another try that the service takes closes the dialog.
    login->loginResult = S_OK;
    dialog.accept();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  // The default rig has no user database, so the station logs in the operating-system user at once
  // and command 32773, used below to log out, is enabled.
  void paneShowsTheStationsUserAtStart() {
    ShellRig rig;
    CMainFrame& frame = rig.MakeFrame();
    const std::string os = CKelStationLogin::OperatingSystemUser();
    QCOMPARE(frame.GetLoggedInUser(), os);
    QCOMPARE(frame.UserPaneText(), QString::fromStdString("Registered user: " + os));
    QVERIFY(frame.IsCommandEnabled(32773));
    QVERIFY(rig.app.GetMayEdit());
  }

  // A null port stands for a frame with no station, so the pane shows nobody.
  void withoutAStationNobodyIsShown() {
    ShellRig rig;
    CMainFrame frame(rig.doc, rig.app, rig.userStore, nullptr, nullptr);
    frame.StartTimer(0);
    QCOMPARE(frame.UserPaneText(), QString("Not registered"));
    QVERIFY(!frame.IsCommandEnabled(32773));
    // "User login" stays enabled and does nothing without the login component.
    QVERIFY(frame.IsCommandEnabled(32772));
    // The command still reports success, although nothing is logged in.
    QVERIFY(frame.ExecuteCommand(32772));
  }

  void loginThroughTheDialogAndLogoutUpdateThePane() {
    ShellRig rig(RigOptions{.withUsers = true});
    CMainFrame& frame = rig.MakeFrame();
    QCOMPARE(frame.UserPaneText(), QString("Not registered"));
    QVERIFY(!frame.IsCommandEnabled(32773));
    // Checks the menu action too, since the command state and the QAction's enabled flag are
    // tracked separately.
    QVERIFY(!frame.Action(32773)->isEnabled());
    QVERIFY(!rig.app.GetMayEdit());

    OnNextModal([](QWidget* modal) {
      auto* dialog = qobject_cast<CKelUtilAuthDlgLogin*>(modal);
      if (!dialog) return;
      dialog->NameEdit().setText("anna");
      dialog->PasswordEdit().setText(ShellRig::kPassword);
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // The login happens at the station; the frame only learns of it on later ticks, hence the
    // wait.
    QVERIFY(frame.ExecuteCommand(32772));
    QVERIFY(rig.TickUntil([&] { return frame.GetLoggedInUser() == "anna"; }));
    QCOMPARE(frame.UserPaneText(), QString("Registered user: anna"));
    QVERIFY(rig.app.GetMayEdit());
    QVERIFY(frame.Action(32773)->isEnabled());

    QVERIFY(frame.ExecuteCommand(32773));
    QVERIFY(rig.TickUntil([&] { return frame.GetLoggedInUser().empty(); }));
    QCOMPARE(frame.UserPaneText(), QString("Not registered"));
    QVERIFY(!rig.app.GetMayEdit());
    QVERIFY(!frame.IsCommandEnabled(32773));
    QVERIFY(!frame.Action(32773)->isEnabled());
    // A disabled command reports failure from ExecuteCommand.
    QVERIFY(!frame.ExecuteCommand(32773));
  }

  // Without station users, the session's user comes back after a logout through the
  // dialog with an empty name; another name is refused. The dialog says how users are added.
  void withoutStationUsersTheSessionUserLogsInAgain() {
    ShellRig rig;  // no user database
    CMainFrame& frame = rig.MakeFrame();
    const std::string os = CKelStationLogin::OperatingSystemUser();
    QVERIFY(frame.ExecuteCommand(32773));
    QVERIFY(rig.TickUntil([&] { return frame.GetLoggedInUser().empty(); }));
    QVERIFY(!rig.app.GetMayEdit());

    // "mallory" is refused and raises an error dialog inside the click; the empty name is accepted
    // and brings the session user back.
    struct Case {
      QString name;
      bool refused;
    } cases[] = {{"mallory", true}, {"", false}};
    for (const Case& c : cases) {
      QString howTo;
      bool errorShown = false;
      OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<CKelUtilAuthDlgLogin*>(modal);
        if (!dialog) return;
        if (auto* label = dialog->findChild<QLabel*>("HowToAddUsers")) howTo = label->text();
        dialog->NameEdit().setText(c.name);
        if (c.refused)
          OnNextModal([&, dialog](QWidget* error) {
            // If no error dialog appeared within five seconds, the active modal would still be the
            // login dialog, so that case does not count as shown.
            errorShown = error && error != dialog;
            if (error) error->close();
            // Rejecting the login dialog ends the blocking ExecuteCommand call for the refused
            // case.
            dialog->reject();
          });
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      });
      QVERIFY(frame.ExecuteCommand(32772));
      // The hint must name both the command for adding users and the operating-system user, in
      // each case.
      QVERIFY2(howTo.contains("kelluvento users add NAME") && howTo.contains(QString::fromStdString(os)),
               qPrintable(howTo));
      QCOMPARE(errorShown, c.refused);
    }
    // The empty-name login only takes effect at the station, so the frame needs ticks to show the
    // user again.
    QVERIFY(rig.TickUntil([&] { return frame.GetLoggedInUser() == os; }));
    QVERIFY(rig.app.GetMayEdit());
  }

  // The pane follows the login while editing follows the right check, so a shown user can still be
  // denied editing.
  void userWithoutTheRightIsShownButMayNotEdit() {
    ShellRig rig(RigOptions{.withUsers = true});
    CMainFrame& frame = rig.MakeFrame();
    QVERIFY(rig.LoginAndWait("bert"));
    QCOMPARE(frame.UserPaneText(), QString("Registered user: bert"));
    QVERIFY(!rig.app.GetMayEdit());
  }
};

// Creates the application and runs each private slot in order as one test function.
QTEST_MAIN(UserLoginTest)
#include "UserLoginTest.moc"
