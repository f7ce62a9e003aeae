#pragma once
// The project's Luvento settings: whether the boxes are connected when the project opens.
#include "ui/common/KelDialog.h"

class QCheckBox;

class CDlgLuventoSettings final : public CKelDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 212;
  enum ControlId { IDC_CONNECT_AT_START = 1076 };

  explicit CDlgLuventoSettings(QWidget* parent = nullptr);

  void SetConnectAtStart(bool connectAtStart);
  bool GetConnectAtStart() const;

 private:
  QCheckBox* connectAtStart_;
};
