#include "ui/editor/DlgLuventoInstSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <charconv>

#include "model/BoxUrl.h"
#include "platform/StrPrintf.h"
#include "resources/StringTable.h"
#include "ui/common/KelBoundedLineEdit.h"
#include "ui/common/KelMessageBox.h"
#include "ui/editor/LuventoEditDialogControls.h"

namespace {

CKelBoundedLineEdit* MakeEdit(int id, int limit) {
  auto* edit = new CKelBoundedLineEdit(limit);
  CLuventoEditDialogControls::Tag(*edit, id);
  return edit;
}

}  // namespace

CDlgLuventoInstSettings::CDlgLuventoInstSettings(QWidget* parent)
    : QDialog(parent),
      name_(MakeEdit(IDC_NAME, kTextLimit)),
      address_(MakeEdit(IDC_ADDRESS, kTextLimit)),
      allRooms_(new QCheckBox),
      room_(MakeEdit(IDC_ROOM, 1)),
      userName_(MakeEdit(IDC_USER_NAME, kTextLimit)),
      password_(MakeEdit(IDC_PASSWORD, kTextLimit)) {
  setWindowTitle(QStringLiteral("Luvento installation settings"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  CLuventoEditDialogControls::Tag(*allRooms_, IDC_ALL_ROOMS);
  password_->setEchoMode(QLineEdit::Password);
  room_->setMaximumWidth(room_->sizeHint().width());

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name of the installation:"), name_);
  form->addRow(QStringLiteral("IP address:"), address_);
  form->addRow(QStringLiteral("All rooms:"), allRooms_);
  form->addRow(QStringLiteral("Room number (1-8):"), room_);
  form->addRow(QStringLiteral("User name:"), userName_);
  form->addRow(QStringLiteral("Password:"), password_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgLuventoInstSettings::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgLuventoInstSettings::reject);
  connect(allRooms_, &QCheckBox::clicked, this, &CDlgLuventoInstSettings::AllRoomsClicked);
  SetData(CLuventoInstallationDialogData{});
}

void CDlgLuventoInstSettings::SetData(const CLuventoInstallationDialogData& data) {
  data_ = data;
  name_->ShowText(QString::fromStdString(data.name));
  address_->ShowText(QString::fromStdString(data.url));
  allRooms_->setChecked(data.allRooms);
  room_->ShowText(QString::fromStdString(StrPrintf("%u", data.room)));
  room_->setEnabled(!data.allRooms);
  userName_->ShowText(QString::fromStdString(data.userName));
  password_->ShowText(QString::fromStdString(data.password));
  // As wide as the longest value needs: showing the dialog would stop at two thirds of
  // the screen's width, which a long address on a small screen exceeds.
  layout()->activate();
  resize(sizeHint());
}

// Checking "All rooms" leaves a valid room behind in the disabled edit.
void CDlgLuventoInstSettings::AllRoomsClicked(bool checked) {
  if (!checked) {
    room_->setEnabled(true);
    return;
  }
  const std::string text = room_->text().trimmed().toStdString();
  unsigned room = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), room);
  if (ec != std::errc() || end != text.data() + text.size() || room == 0 || room >= 9) room = 1;
  room_->setText(QString::fromStdString(StrPrintf("%u", room)));
  room_->setEnabled(false);
}

void CDlgLuventoInstSettings::accept() {
  std::optional<std::uint32_t> room = CLuventoEditDialogControls::ReadUnsigned(*this, *room_, 1, 8);
  if (!room) return;
  if (name_->text().isEmpty()) {
    name_->setFocus();
    return;
  }
  if (HasControlCharacters(address_->text().toStdString())) {
    // A line break in the address would become a second line of the box request.
    CKelMessageBox::Warning(this, QApplication::applicationDisplayName(),
                            QString::fromStdString(LoadResourceString(IDS_URL_CONTROL_CHARACTERS)));
    address_->setFocus();
    return;
  }
  data_.name = name_->text().toStdString();
  data_.url = address_->text().toStdString();
  data_.allRooms = allRooms_->isChecked();
  data_.room = *room;
  data_.userName = userName_->text().toStdString();
  data_.password = password_->text().toStdString();
  QDialog::accept();
}
