#pragma once
// "Rename project": the project's bare name beside the fixed ".LUVENTO", and a status
// line that says why a name was refused. The task decides; the dialog shows.
#include "ui/common/KelDialog.h"

class QLabel;
class CKelBoundedLineEdit;
class QPushButton;
class CLuventoEditPrjMgrRenameTask;

class CLuventoEditPrjMgrDlgPrjRename : public CKelDialog {
  Q_OBJECT
 public:
  // The task has been started: it holds the current name or why there is none.
  CLuventoEditPrjMgrDlgPrjRename(CLuventoEditPrjMgrRenameTask& task, QWidget* parent = nullptr);

  // Closes only when the component took the name.
  void accept() override;

 private:
  void ShowTask();

  CLuventoEditPrjMgrRenameTask& task_;
  CKelBoundedLineEdit* name_;
  QLabel* status_;
  QPushButton* ok_;
};
