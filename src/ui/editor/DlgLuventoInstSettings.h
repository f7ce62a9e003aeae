#pragma once
// The settings of one Luvento box: name, address, room (or all rooms) and credentials.
// Nothing leaves the dialog unless OK passes its checks.
#include <QDialog>

#include <memory>

#include "app/LuventoDocUserInterface.h"
#include "box/BoxSettings.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSocketNotifier;
class CKelBoundedLineEdit;
class CLuventoBoxProbe;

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
  static constexpr int kTextLimit = CLuventoInstallationDialogData::kTextLimit;

  explicit CDlgLuventoInstSettings(QWidget* parent = nullptr, const CLuventoBoxSettings& boxSettings = {});
  ~CDlgLuventoInstSettings() override;

  // Shows the fields; the room edit is disabled while "All rooms" is set.
  void SetData(const CLuventoInstallationDialogData& data);
  // The fields as OK took them.
  const CLuventoInstallationDialogData& GetData() const { return data_; }

  // Takes the fields with their checks; stays open on the first that fails.
  void accept() override;

  // What is wrong with the address as typed (empty when nothing), and the last test's
  // answer.
  QLabel& AddressProblem() const { return *addressProblem_; }
  QPushButton& TestButton() const { return *test_; }
  QLabel& TestAnswer() const { return *testAnswer_; }
  // One request without parameters to the address as typed, with the credentials typed;
  // its answer is shown below the button.
  void TestAddress();

 private:
  void AllRoomsClicked(bool checked);
  bool ShowAddressProblem();
  void GrowToShowAll();

  CKelBoundedLineEdit* name_;
  CKelBoundedLineEdit* address_;
  QCheckBox* allRooms_;
  CKelBoundedLineEdit* room_;
  CKelBoundedLineEdit* userName_;
  CKelBoundedLineEdit* password_;
  QLabel* addressProblem_;
  QPushButton* test_;
  QLabel* testAnswer_;
  CLuventoBoxSettings boxSettings_;
  std::unique_ptr<CLuventoBoxProbe> probe_;
  QSocketNotifier* probeAnswers_ = nullptr;
  CLuventoInstallationDialogData data_;
};
