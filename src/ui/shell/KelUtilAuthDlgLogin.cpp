#include "ui/shell/KelUtilAuthDlgLogin.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "station/KelUtilAuthPort.h"
#include "ui/shell/KelUtilAuthDlgLoginErr.h"

CKelUtilAuthDlgLogin::CKelUtilAuthDlgLogin(CKelUtilAuthPort* port, QWidget* parent)
    : CKelDialog(parent), port_(port), name_(new QLineEdit), password_(new QLineEdit) {
  setObjectName(QStringLiteral("LoginDialog"));
  setWindowTitle(QStringLiteral("Login"));
  name_->setObjectName(QStringLiteral("NameEdit"));
  name_->setProperty("controlId", kNameControl);
  password_->setObjectName(QStringLiteral("PasswordEdit"));
  password_->setProperty("controlId", kPasswordControl);
  password_->setEchoMode(QLineEdit::Password);

  auto* group = new QGroupBox(QStringLiteral("User"), this);
  auto* form = new QFormLayout(group);
  form->addRow(QStringLiteral("Name:"), name_);
  form->addRow(QStringLiteral("Password:"), password_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CKelUtilAuthDlgLogin::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
  setMinimumWidth(300);
  name_->setFocus();
}

void CKelUtilAuthDlgLogin::accept() {
  if (!port_) return;
  const std::string name = name_->text().toStdString();
  const std::string password = password_->text().toStdString();
  // An empty name is asked too: the service decides.
  if (port_->Login(name, password) != S_OK) {
    ++failures_;
    CKelUtilAuthDlgLoginErr error(this);
    error.exec();
    return;
  }
  CKelDialog::accept();
}
