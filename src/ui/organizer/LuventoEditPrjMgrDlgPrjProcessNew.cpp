/*
 * Builds the "New Luvento project" dialog as a form with name, author and description inside a
 * group box, with Create and Cancel buttons below. Create goes through the overridden accept,
 * which passes the three texts as typed to the creation callback and then closes as accepted.
 * Nothing is checked here, and the dialog closes whatever the callback does.
 */
#include "ui/organizer/LuventoEditPrjMgrDlgPrjProcessNew.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CLuventoEditPrjMgrDlgPrjProcessNew::CLuventoEditPrjMgrDlgPrjProcessNew(
    ILuventoEditPrjMgrUserInterface::CreateProjectFn create, QWidget* parent)
    : CKelDialog(parent),
      create_(std::move(create)),
      name_(new QLineEdit),
      author_(new QLineEdit),
      description_(new QPlainTextEdit) {
  setWindowTitle(QStringLiteral("New Luvento project"));
  name_->setObjectName(QStringLiteral("name"));
  author_->setObjectName(QStringLiteral("author"));
  description_->setObjectName(QStringLiteral("description"));
  // The description always shows its scroll bar, and Tab moves focus on instead of inserting a tab
  // character.
  description_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  description_->setTabChangesFocus(true);

  auto* group = new QGroupBox(QStringLiteral("Project properties"));
  auto* form = new QFormLayout(group);
  form->addRow(QStringLiteral("Project name:"), name_);
  form->addRow(QStringLiteral("Author:"), author_);
  form->addRow(QStringLiteral("Description:"), description_);

  auto* buttons = new QDialogButtonBox;
  QPushButton* createButton = buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole);
  createButton->setObjectName(QStringLiteral("create"));
  // As the default button, Create is pressed by Enter in a line edit.
  createButton->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  // Wired to the overridden accept so that the callback runs before the dialog closes.
  connect(buttons, &QDialogButtonBox::accepted, this, &CLuventoEditPrjMgrDlgPrjProcessNew::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
}

void CLuventoEditPrjMgrDlgPrjProcessNew::accept() {
  // With an empty callback the dialog still closes as accepted, though nothing is created.
  if (create_)
    create_(name_->text().toStdString(), author_->text().toStdString(), description_->toPlainText().toStdString());
  QDialog::accept();
}
