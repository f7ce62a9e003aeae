/*
 * Shows a rename task: the project's bare name with a fixed ".LUVENTO" suffix beside it, a status
 * line, and OK and Cancel buttons. Every enabled state and text comes from the task, and ShowTask
 * copies them in once at construction. accept hands the typed name to the task's Commit and closes
 * only when Commit succeeds; otherwise it shows the task's new status, keeps the typed text and
 * puts focus back on the name.
 */
#include "ui/organizer/LuventoEditPrjMgrDlgPrjRename.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "organizer/LuventoEditPrjMgrRenameTask.h"
#include "ui/common/KelBoundedLineEdit.h"

CLuventoEditPrjMgrDlgPrjRename::CLuventoEditPrjMgrDlgPrjRename(CLuventoEditPrjMgrRenameTask& task, QWidget* parent)
    : CKelDialog(parent),
      task_(task),
      name_(new CKelBoundedLineEdit(CLuventoEditPrjMgrRenameTask::kMaxNameChars)),
      status_(new QLabel) {
  setWindowTitle(QStringLiteral("Rename project"));
  name_->setObjectName(QStringLiteral("name"));
  status_->setObjectName(QStringLiteral("status"));

  auto* group = new QGroupBox(QStringLiteral("Project name"));
  auto* row = new QHBoxLayout(group);
  row->addWidget(new QLabel(QStringLiteral("Name:")));
  row->addWidget(name_, 1);
  // The suffix is a label, so it is never part of the text handed to the task.
  row->addWidget(new QLabel(QStringLiteral(".LUVENTO")));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CLuventoEditPrjMgrDlgPrjRename::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(status_);
  layout->addWidget(buttons);
  // The task was started before the dialog, so its name, status and enabled states are ready to
  // show here.
  ShowTask();
}

void CLuventoEditPrjMgrDlgPrjRename::ShowTask() {
  name_->ShowText(QString::fromStdString(task_.GetName()));
  name_->setEnabled(task_.IsNameEnabled());
  status_->setText(QString::fromStdString(task_.GetStatus()));
  ok_->setEnabled(task_.IsOkEnabled());
}

void CLuventoEditPrjMgrDlgPrjRename::accept() {
  // A true result from Commit means the name was taken, and only then does the dialog close as
  // accepted.
  if (task_.Commit(name_->text().toStdString())) {
    QDialog::accept();
    return;
  }
  // What was typed stays, to be mended beside the reason.
  status_->setText(QString::fromStdString(task_.GetStatus()));
  // OK's state is read again, since a refused name may have changed it.
  ok_->setEnabled(task_.IsOkEnabled());
  name_->setFocus();
}
