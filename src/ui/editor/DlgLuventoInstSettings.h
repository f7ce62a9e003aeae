#pragma once
// The settings of one Luvento box: name, address, room (or all rooms) and credentials.
// Nothing leaves the dialog unless OK passes its checks.
#include <QDialog>

#include "app/LuventoDocUserInterface.h"

class QCheckBox;
class CKelBoundedLineEdit;

class CDlgLuventoInstSettings final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 213;
  enum ControlId {
    IDC_NAME = 1076,
    IDC_PASSWORD = 1077,
    IDC_ADDRESS = 1078,
    IDC_USER_NAME = 1079,
    IDC_ROOM = 1080,
    IDC_ALL_ROOMS = 1081,
  };
  static constexpr int kTextLimit = 40;

  explicit CDlgLuventoInstSettings(QWidget* parent = nullptr);

  // Shows the fields; the room edit is disabled while "All rooms" is set.
  void SetData(const CLuventoInstallationDialogData& data);
  // The fields as OK took them.
  const CLuventoInstallationDialogData& GetData() const { return data_; }

  // Takes the fields with their checks; stays open on the first that fails.
  void accept() override;

 private:
  void AllRoomsClicked(bool checked);

  CKelBoundedLineEdit* name_;
  CKelBoundedLineEdit* address_;
  QCheckBox* allRooms_;
  CKelBoundedLineEdit* room_;
  CKelBoundedLineEdit* userName_;
  CKelBoundedLineEdit* password_;
  CLuventoInstallationDialogData data_;
};
