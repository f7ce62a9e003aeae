/*
 * Each function runs one settings dialog modally on the stack. It loads the caller's values, waits
 * in exec, and copies the edited values back only when the user accepts.
 */
#include "ui/editor/LuventoEditorDialogs.h"

#include "ui/editor/DlgArchiveSettings.h"
#include "ui/editor/DlgLuventoInstSettings.h"
#include "ui/editor/DlgLuventoSettings.h"
#include "ui/editor/DlgProjectProperties.h"

bool CLuventoEditorDialogs::EditInstallationSettings(QWidget* parent, CLuventoInstallationDialogData& data,
                                                     const CLuventoBoxSettings& boxSettings) {
  CDlgLuventoInstSettings dialog(parent, boxSettings);
  dialog.SetData(data);
  // Cancel or closing the window leaves data untouched, so a caller can pass its live settings
  // directly.
  if (dialog.exec() != QDialog::Accepted) return false;
  data = dialog.GetData();
  return true;
}

bool CLuventoEditorDialogs::EditLuventoSettings(QWidget* parent, bool& connectAtStart) {
  CDlgLuventoSettings dialog(parent);
  dialog.SetConnectAtStart(connectAtStart);
  if (dialog.exec() != QDialog::Accepted) return false;
  connectAtStart = dialog.GetConnectAtStart();
  return true;
}

bool CLuventoEditorDialogs::EditArchiveSettings(QWidget* parent, std::uint32_t& maxFileSize,
                                                std::uint32_t& maxArchiveSizeMB) {
  CDlgArchiveSettings dialog(parent);
  dialog.SetLimits(maxFileSize, maxArchiveSizeMB);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Both limits are read back together, so an accepted dialog always overwrites both arguments.
  maxFileSize = dialog.GetMaxFileSize();
  maxArchiveSizeMB = dialog.GetMaxArchiveSizeMB();
  return true;
}

bool CLuventoEditorDialogs::EditProjectProperties(QWidget* parent, std::string& author, std::string& description) {
  CDlgProjectProperties dialog(parent);
  dialog.SetTexts(author, description);
  if (dialog.exec() != QDialog::Accepted) return false;
  author = dialog.GetAuthor();
  description = dialog.GetDescription();
  return true;
}
