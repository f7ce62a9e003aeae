/*
 * Edits the project's author in a line edit and its description in a multi-line text edit, inside
 * one group box. SetTexts fills both controls and the getters read them at call time. OK and
 * Cancel only close the dialog, so the texts are taken after an accepted run.
 */
#include "ui/editor/DlgProjectProperties.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/editor/LuventoEditDialogControls.h"

CDlgProjectProperties::CDlgProjectProperties(QWidget* parent)
    : CKelDialog(parent), author_(new QLineEdit), description_(new QPlainTextEdit) {
  setWindowTitle(QStringLiteral("Project properties"));
  CLuventoEditDialogControls::Tag(*author_, IDC_AUTHOR);
  CLuventoEditDialogControls::Tag(*description_, IDC_DESCRIPTION);
  auto* group = new QGroupBox(QStringLiteral("Edit author name and description"));
  CLuventoEditDialogControls::Tag(*group, IDC_GROUP);
  auto* form = new QFormLayout(group);
  form->addRow(QStringLiteral("Author:"), author_);
  form->addRow(QStringLiteral("Description:"), description_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgProjectProperties::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgProjectProperties::reject);
}

void CDlgProjectProperties::SetTexts(const std::string& author, const std::string& description) {
  author_->setText(QString::fromStdString(author));
  // The description is plain text, so its line breaks stay as typed.
  description_->setPlainText(QString::fromStdString(description));
}

std::string CDlgProjectProperties::GetAuthor() const { return author_->text().toStdString(); }

// Lines come back joined by newline characters, as QPlainTextEdit gives them.
std::string CDlgProjectProperties::GetDescription() const { return description_->toPlainText().toStdString(); }
