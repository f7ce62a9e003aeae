/*
 * The login dialog. OK runs the overridden accept, which tries the session user when both fields
 * are empty, then the named login through the port. A refusal counts a failure and shows the modal
 * error dialog, leaving this dialog open. A success closes it through CKelDialog::accept.
 */
#include "ui/shell/KelUtilAuthDlgLogin.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "station/KelUtilAuthPort.h"
#include "suite/KelStationLogin.h"
#include "ui/shell/KelUtilAuthDlgLoginErr.h"

CKelUtilAuthDlgLogin::CKelUtilAuthDlgLogin(CKelUtilAuthPort* port, QWidget* parent)
    : CKelDialog(parent), port_(port), name_(new QLineEdit), password_(new QLineEdit) {
  setObjectName(QStringLiteral("LoginDialog"));
  setWindowTitle(QStringLiteral("Login"));
  name_->setObjectName(QStringLiteral("NameEdit"));
  // The control ids from the header are attached as properties, so each field can be found by its
  // number as well as by its object name.
  name_->setProperty("controlId", kNameControl);
  password_->setObjectName(QStringLiteral("PasswordEdit"));
  password_->setProperty("controlId", kPasswordControl);
  password_->setEchoMode(QLineEdit::Password);

  auto* group = new QGroupBox(QStringLiteral("User"), this);
  auto* form = new QFormLayout(group);
  form->addRow(QStringLiteral("Name:"), name_);
  form->addRow(QStringLiteral("Password:"), password_);
  // Where the users come from: nobody has to guess.
  auto* howTo = new QLabel(
      QStringLiteral("Station users are added with \"kelluvento users add NAME\" (the password is read from "
                     "standard input). Without station users, OK with an empty name and password logs the user of this "
                     "session (%1) in again.")
          .arg(QString::fromStdString(CKelStationLogin::OperatingSystemUser())),
      this);
  howTo->setObjectName(QStringLiteral("HowToAddUsers"));
  howTo->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // OK is wired to this class's accept, which may refuse to close. Cancel goes straight to
  // QDialog::reject.
  connect(buttons, &QDialogButtonBox::accepted, this, &CKelUtilAuthDlgLogin::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(howTo);
  layout->addWidget(buttons);
  setMinimumWidth(300);
  name_->setFocus();
}

void CKelUtilAuthDlgLogin::accept() {
  // With no port, OK does nothing and the dialog stays open.
  if (!port_) return;
  const std::string name = name_->text().toStdString();
  const std::string password = password_->text().toStdString();
  // An empty name is the session's user where the station has no users; otherwise it is
  // asked too: the service decides.
  const bool sessionUser = name.empty() && password.empty() && port_->LoginSessionUser() == S_OK;
  if (!sessionUser && port_->Login(name, password) != S_OK) {
    ++failures_;
    CKelUtilAuthDlgLoginErr error(this);
    // The error dialog is modal and returns before this dialog takes another try.
    error.exec();
    return;
  }
  CKelDialog::accept();
}
