#pragma once
// "Login failed!": shown modally when the station refuses a login, whatever its reason.
#include "ui/common/KelDialog.h"

class CKelUtilAuthDlgLoginErr final : public CKelDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 27649;

  explicit CKelUtilAuthDlgLoginErr(QWidget* parent = nullptr);
};
