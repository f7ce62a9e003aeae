/*
 * Declares the dialog for the project's author and description, with its dialog and control ids.
 */
#pragma once
// The project's author and description, as the project's record keeps them.
#include <string>

#include "ui/common/KelDialog.h"

class QLineEdit;
class QPlainTextEdit;

class CDlgProjectProperties final : public CKelDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 195;
  // The constructor tags the author edit, the description edit and the group box with these ids.
  enum ControlId { IDC_AUTHOR = 1054, IDC_DESCRIPTION = 1055, IDC_GROUP = 1056 };

  explicit CDlgProjectProperties(QWidget* parent = nullptr);

  void SetTexts(const std::string& author, const std::string& description);
  std::string GetAuthor() const;
  std::string GetDescription() const;

 private:
  QLineEdit* author_;
  QPlainTextEdit* description_;
};
