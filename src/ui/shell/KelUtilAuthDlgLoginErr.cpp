/*
 * A modal dialog with the fixed text "Login failed!" in an "Error" group and a single OK button
 * that closes it.
 */
#include "ui/shell/KelUtilAuthDlgLoginErr.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

CKelUtilAuthDlgLoginErr::CKelUtilAuthDlgLoginErr(QWidget* parent) : CKelDialog(parent) {
  setObjectName(QStringLiteral("LoginErrorDialog"));
  setWindowTitle(QStringLiteral("Login"));
  auto* group = new QGroupBox(QStringLiteral("Error"), this);
  auto* text = new QLabel(QStringLiteral("Login failed!"), group);
  text->setObjectName(QStringLiteral("ErrorText"));
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // The dialog has only OK, so its accept is the only way it closes besides the window's own
  // close.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
}
