#pragma once
// The limits of the message archive: the size of one text file in kilobytes and of the
// whole ZIP archive in megabytes, or no limit for the archive.
#include <cstdint>

#include "ui/common/KelDialog.h"

class QCheckBox;
class CKelBoundedLineEdit;

class CDlgArchiveSettings final : public CKelDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 208;
  enum ControlId {
    IDC_SETTINGS_GROUP = 1066,
    IDC_FILE_SIZE = 1067,
    IDC_ARCHIVE_SIZE = 1068,
    IDC_UNLIMITED = 1069,
  };
  static constexpr std::uint32_t kMinFileSizeKB = 100, kMaxFileSizeKB = 10000;
  static constexpr std::uint32_t kMinArchiveSizeMB = 10, kMaxArchiveSizeMB = 500;

  explicit CDlgArchiveSettings(QWidget* parent = nullptr);

  // As the application keeps them: bytes, and megabytes with 0 for no limit.
  void SetLimits(std::uint32_t maxFileSize, std::uint32_t maxArchiveSizeMB);
  std::uint32_t GetMaxFileSize() const { return fileSizeKB_ * 1000; }
  std::uint32_t GetMaxArchiveSizeMB() const { return archiveSizeMB_; }

  // Both sizes must be within their ranges, also while the archive size is disabled.
  void accept() override;

 private:
  bool ReadControls();
  void UnlimitedClicked();

  CKelBoundedLineEdit* fileSize_;
  CKelBoundedLineEdit* archiveSize_;
  QCheckBox* unlimited_;
  std::uint32_t fileSizeKB_ = 0;
  std::uint32_t archiveSizeMB_ = 0;
};
