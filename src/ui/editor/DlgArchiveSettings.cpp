/*
 * Edits two limits of the message archive with bounded edits and an "Unlimited" check box.
 * SetLimits converts the application's bytes into kilobytes and fills the controls. ReadControls
 * validates both edits and keeps their numbers. accept then turns a checked box into an archive
 * size of 0. The getters report only the kept numbers, so they reflect the controls only after a
 * successful read.
 */
#include "ui/editor/DlgArchiveSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/StrPrintf.h"
#include "ui/common/KelBoundedLineEdit.h"
#include "ui/editor/LuventoEditDialogControls.h"

namespace {

// What the disabled archive-size edit shows while the archive has no limit.
constexpr std::uint32_t kShownWhenUnlimited = 10;

// Plain decimal text of an unsigned number, as the edits show it.
QString Number(std::uint32_t value) { return QString::fromStdString(StrPrintf("%u", value)); }

}  // namespace

CDlgArchiveSettings::CDlgArchiveSettings(QWidget* parent)
    : CKelDialog(parent),
      fileSize_(new CKelBoundedLineEdit(5)),
      archiveSize_(new CKelBoundedLineEdit(3)),
      unlimited_(new QCheckBox) {
  setWindowTitle(QStringLiteral("Message archive settings"));
  CLuventoEditDialogControls::Tag(*fileSize_, IDC_FILE_SIZE);
  CLuventoEditDialogControls::Tag(*archiveSize_, IDC_ARCHIVE_SIZE);
  CLuventoEditDialogControls::Tag(*unlimited_, IDC_UNLIMITED);
  unlimited_->setText(QStringLiteral(" Unlimited"));

  auto* group = new QGroupBox(QStringLiteral("Settings"));
  CLuventoEditDialogControls::Tag(*group, IDC_SETTINGS_GROUP);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel(QStringLiteral("Max. size of the files in the ZIP message archive:")), 0, 0);
  grid->addWidget(fileSize_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("KB")), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Max. size of the ZIP message archive:")), 1, 0);
  grid->addWidget(archiveSize_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("MB")), 1, 2);
  grid->addWidget(unlimited_, 2, 1, 1, 2);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgArchiveSettings::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgArchiveSettings::reject);
  connect(unlimited_, &QCheckBox::clicked, this, &CDlgArchiveSettings::UnlimitedClicked);
}

void CDlgArchiveSettings::SetLimits(std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB) {
  // Whole kilobytes of 1000 bytes, truncated: 1,500,999 bytes show as 1500 KB and come back from
  // GetMaxFileSize as 1,500,000.
  fileSizeKB_ = maxFileSize / 1000;
  archiveSizeMB_ = maxArchiveSizeMB;
  const bool unlimited = maxArchiveSizeMB == 0;
  fileSize_->ShowText(Number(fileSizeKB_));
  // Without a limit, the disabled edit still holds a value inside the archive range, so
  // ReadControls can pass while the box is checked.
  archiveSize_->ShowText(Number(unlimited ? kShownWhenUnlimited : archiveSizeMB_));
  archiveSize_->setEnabled(!unlimited);
  unlimited_->setChecked(unlimited);
}

bool CDlgArchiveSettings::ReadControls() {
  std::optional<std::uint32_t> file =
      CLuventoEditDialogControls::ReadUnsigned(*this, *fileSize_, kMinFileSizeKB, kMaxFileSizeKB);
  if (!file) return false;
  std::optional<std::uint32_t> archive =
      CLuventoEditDialogControls::ReadUnsigned(*this, *archiveSize_, kMinArchiveSizeMB, kMaxArchiveSizeMB);
  if (!archive) return false;
  // Both kept numbers change only after both edits passed, so a failed read never updates one of
  // them alone.
  fileSizeKB_ = *file;
  archiveSizeMB_ = *archive;
  return true;
}

// A size out of range is reported first; only then does the check box act.
void CDlgArchiveSettings::UnlimitedClicked() {
  if (!ReadControls()) return;
  archiveSize_->setEnabled(!unlimited_->isChecked());
}

void CDlgArchiveSettings::accept() {
  if (!ReadControls()) return;
  // The archive edit's number was read as well; a checked box replaces it with 0, the
  // application's value for no limit.
  if (unlimited_->isChecked()) archiveSizeMB_ = 0;
  CKelDialog::accept();
}
