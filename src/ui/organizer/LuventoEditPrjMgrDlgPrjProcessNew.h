#pragma once
// "New Luvento project": name, author and description. "Create" hands the three texts
// to the organizer's creation as typed and closes, whatever the outcome; the dialog
// itself checks nothing.
#include "organizer/LuventoEditPrjMgrUserInterface.h"
#include "ui/common/KelDialog.h"

class QLineEdit;
class QPlainTextEdit;

class CLuventoEditPrjMgrDlgPrjProcessNew : public CKelDialog {
  Q_OBJECT
 public:
  CLuventoEditPrjMgrDlgPrjProcessNew(ILuventoEditPrjMgrUserInterface::CreateProjectFn create, QWidget* parent = nullptr);

  void accept() override;

 private:
  ILuventoEditPrjMgrUserInterface::CreateProjectFn create_;
  QLineEdit* name_;
  QLineEdit* author_;
  QPlainTextEdit* description_;
};
