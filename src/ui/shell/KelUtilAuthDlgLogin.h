#pragma once
// The "Login" dialog: name and password for the station's login service. OK logs in
// through the login port; a refusal shows "Login failed!" and the dialog stays open for
// another try.
#include "ui/common/KelDialog.h"

class QLineEdit;
class CKelUtilAuthPort;

class CKelUtilAuthDlgLogin final : public CKelDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 27648;
  static constexpr int kNameControl = 1001;
  static constexpr int kPasswordControl = 1002;

  // port: the login port the dialog was opened for; may be null (OK then does nothing).
  explicit CKelUtilAuthDlgLogin(CKelUtilAuthPort* port, QWidget* parent = nullptr);

  QLineEdit& NameEdit() const { return *name_; }
  QLineEdit& PasswordEdit() const { return *password_; }
  // How many refusals were shown since the dialog opened.
  int GetFailureCount() const { return failures_; }

 public slots:
  void accept() override;

 private:
  CKelUtilAuthPort* port_;
  QLineEdit* name_;
  QLineEdit* password_;
  int failures_ = 0;
};
