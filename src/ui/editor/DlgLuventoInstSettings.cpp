/*
 * Edits one box installation and can probe the typed address before accepting. SetData fills the
 * fields, and accept copies them back into data_ only after the room, name and address pass their
 * checks. ShowAddressProblem validates the address on each user edit and gates the Test button.
 * TestAddress creates a probe on first use, watches the probe's completion descriptor with a
 * socket notifier and shows the answer in a label. GrowToShowAll keeps the dialog tall enough for
 * the wrapping messages.
 */
#include "ui/editor/DlgLuventoInstSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include <QPointer>

#include <charconv>
#include <optional>

#include "box/BoxAddressCheck.h"
#include "box/BoxProbe.h"
#include "model/BoxUrl.h"
#include "platform/StrPrintf.h"
#include "resources/StringTable.h"
#include "ui/common/KelBoundedLineEdit.h"
#include "ui/common/KelMessageBox.h"
#include "ui/editor/LuventoEditDialogControls.h"

namespace {

// A bounded edit made with its limit and tagged with its control id, so it can be created in the
// constructor's initialiser list.
CKelBoundedLineEdit* MakeEdit(int id, int limit) {
  auto* edit = new CKelBoundedLineEdit(limit);
  CLuventoEditDialogControls::Tag(*edit, id);
  return edit;
}

}  // namespace

CDlgLuventoInstSettings::CDlgLuventoInstSettings(QWidget* parent, const CLuventoBoxSettings& boxSettings)
    : QDialog(parent),
      name_(MakeEdit(IDC_NAME, kTextLimit)),
      address_(MakeEdit(IDC_ADDRESS, kTextLimit)),
      allRooms_(new QCheckBox),
      room_(MakeEdit(IDC_ROOM, 1)),
      userName_(MakeEdit(IDC_USER_NAME, kTextLimit)),
      password_(MakeEdit(IDC_PASSWORD, kTextLimit)),
      addressProblem_(new QLabel),
      test_(new QPushButton(QStringLiteral("&Test"))),
      testAnswer_(new QLabel),
      boxSettings_(boxSettings) {
  setWindowTitle(QStringLiteral("Luvento installation settings"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  CLuventoEditDialogControls::Tag(*allRooms_, IDC_ALL_ROOMS);
  password_->setEchoMode(QLineEdit::Password);
  // The room edit takes one character, so it is kept as narrow as its own size hint instead of
  // stretching across the form.
  room_->setMaximumWidth(room_->sizeHint().width());

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name of the installation:"), name_);
  form->addRow(QStringLiteral("IP address:"), address_);
  addressProblem_->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
  addressProblem_->setWordWrap(true);
  // Hidden until ShowAddressProblem finds something, so a valid address takes no room in the form.
  addressProblem_->hide();
  form->addRow(QString(), addressProblem_);
  form->addRow(QStringLiteral("All rooms:"), allRooms_);
  form->addRow(QStringLiteral("Room number (1-8):"), room_);
  form->addRow(QStringLiteral("User name:"), userName_);
  form->addRow(QStringLiteral("Password:"), password_);
  test_->setToolTip(QStringLiteral("Sends one request without parameters to the address and shows the answer"));
  testAnswer_->setWordWrap(true);
  // Selectable so that the answer can be copied.
  testAnswer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  testAnswer_->setObjectName(QStringLiteral("TestAnswer"));
  auto* testRow = new QHBoxLayout;
  testRow->addWidget(test_);
  testRow->addStretch(1);
  form->addRow(QString(), testRow);
  // The answer takes the dialog's whole width below the button and may run to several
  // lines: the dialog grows to show all of it (GrowToShowAll).
  form->addRow(testAnswer_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgLuventoInstSettings::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgLuventoInstSettings::reject);
  connect(allRooms_, &QCheckBox::clicked, this, &CDlgLuventoInstSettings::AllRoomsClicked);
  // Re-checked on each edit by the user; textEdited is not emitted when code sets the text, so an
  // address set from code is checked by Test or OK.
  connect(address_, &QLineEdit::textEdited, this, [this] { ShowAddressProblem(); });
  connect(test_, &QPushButton::clicked, this, &CDlgLuventoInstSettings::TestAddress);
  // Filled with default data at once, so the controls and the dialog's size agree before the
  // caller's own SetData.
  SetData(CLuventoInstallationDialogData{});
}

void CDlgLuventoInstSettings::SetData(const CLuventoInstallationDialogData& data) {
  // accept overwrites only the members the dialog edits, so any other member of data keeps its
  // value.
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

CDlgLuventoInstSettings::~CDlgLuventoInstSettings() {
  delete probeAnswers_;  // before the probe closes what it watches
}

// True when the address can be kept; else the reason is shown below it.
bool CDlgLuventoInstSettings::ShowAddressProblem() {
  const std::string typed = address_->text().toStdString();
  // A line break in the address would become a second line of the box request.
  std::optional<std::string> problem = HasControlCharacters(typed) ? LoadResourceString(IDS_URL_CONTROL_CHARACTERS)
                                                                   : CLuventoBoxAddressCheck::Problem(typed);
  addressProblem_->setText(problem ? QString::fromStdString(*problem) : QString());
  addressProblem_->setVisible(problem.has_value());
  // A test needs a usable address, so the button follows the check.
  test_->setEnabled(!problem);
  if (problem) GrowToShowAll();
  return !problem;
}

void CDlgLuventoInstSettings::TestAddress() {
  if (!ShowAddressProblem()) return;
  // The probe and its notifier are made on the first test and reused for later ones. The notifier
  // is a child of the dialog, and the destructor deletes it before the probe.
  if (!probe_) {
    probe_ = std::make_unique<CLuventoBoxProbe>(boxSettings_);
    probeAnswers_ = new QSocketNotifier(probe_->CompletionFd(), QSocketNotifier::Read, this);
    // The probe's completions are dispatched from the event loop whenever its descriptor turns
    // readable.
    connect(probeAnswers_, &QSocketNotifier::activated, this, [this] { probe_->DispatchCompletions(); });
  }
  // Credentials written into the address are used as the installation uses them.
  const CLuventoBoxUrl url = CLuventoBoxUrl::Parse(address_->text().toStdString());
  // A typed user name wins over one in the address, but a password in the address wins over the
  // typed one. With typed user a, an address with user b and password p, and typed password q, the
  // test uses a and p.
  const std::string userName = userName_->text().isEmpty() ? url.userName : userName_->text().toStdString();
  const std::string password = url.password.value_or(password_->text().toStdString());
  // A guarded pointer: if the label is gone when the answer arrives, the callback does nothing.
  QPointer<QLabel> answer = testAnswer_;
  const bool started =
      probe_->Start(url.address, userName, password, [this, answer](const CLuventoBoxProbe::Outcome& o) {
        if (!answer) return;
        // Success needs both a zero result code and a status below 300, so a 401 answer shows in
        // red.
        const bool ok = o.result.code == 0 && o.result.httpStatus < 300;
        answer->setStyleSheet(ok ? QStringLiteral("color: rgb(0, 128, 0)") : QStringLiteral("color: rgb(255, 0, 0)"));
        answer->setText(QString::fromStdString(CLuventoBoxProbe::Describe(o)));
        test_->setEnabled(true);
        GrowToShowAll();
      });
  // Without a session the button stays enabled, so the test can be tried again.
  if (!started) {
    testAnswer_->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    testAnswer_->setText(QStringLiteral("The test could not be started: the HTTP library made no session."));
    GrowToShowAll();
    return;
  }
  // Disabled until the answer's callback enables it again, so this dialog runs only one test at a
  // time.
  test_->setEnabled(false);
  testAnswer_->setStyleSheet(QString());
  testAnswer_->setText(QStringLiteral("Waiting for the box..."));
  GrowToShowAll();
}

// A top-level window does not grow by itself when a wrapping text gets longer: its height
// is made what its width needs, and never smaller than it is.
void CDlgLuventoInstSettings::GrowToShowAll() {
  layout()->activate();
  // Example: a dialog 300 high that needs 340 becomes 340 high; if it needs 280, it stays at 300.
  const int needed = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
  if (needed > height()) resize(width(), needed);
}

// Checking "All rooms" leaves a valid room behind in the disabled edit.
void CDlgLuventoInstSettings::AllRoomsClicked(bool checked) {
  if (!checked) {
    room_->setEnabled(true);
    return;
  }
  // The text is trimmed and must parse whole: " 5 " keeps 5, while "", "0", "9", "12" or "3x"
  // become 1.
  const std::string text = room_->text().trimmed().toStdString();
  unsigned room = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), room);
  if (ec != std::errc() || end != text.data() + text.size() || room == 0 || room >= 9) room = 1;
  room_->setText(QString::fromStdString(StrPrintf("%u", room)));
  room_->setEnabled(false);
}

void CDlgLuventoInstSettings::accept() {
  // The checks run in the order room, name, address. Each failure returns before data_ is touched,
  // so a later Cancel leaves the previous data in place.
  std::optional<std::uint32_t> room = CLuventoEditDialogControls::ReadUnsigned(*this, *room_, 1, 8);
  if (!room) return;
  // An empty name is refused without a message; only the focus moves to it.
  if (name_->text().isEmpty()) {
    name_->setFocus();
    return;
  }
  if (!ShowAddressProblem()) {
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
