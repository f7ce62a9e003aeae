/*
 * Answers the document's user-interface calls through the main frame: boxes and settings dialogs
 * are shown over it, selection and tree redraws are passed to it, reports go to the opener set
 * from outside, and Quit ends the Qt event loop with the given code.
 */
#include "app/ui/LuventoDocWindows.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/common/KelMessageBox.h"
#include "ui/editor/LuventoEditorDialogs.h"
#include "ui/shell/MainFrame.h"

// Only YesNoQuestion can return kYes, and any answer other than Yes counts as kNo; Stop, Warning
// and any unlisted kind all return kOk.
int CLuventoDocWindows::ShowMessageBox(const std::string& text, BoxKind kind) {
  const QString title = QApplication::applicationName();
  const QString message = QString::fromStdString(text);
  switch (kind) {
    case BoxKind::YesNoQuestion:
      return CKelMessageBox::Question(&frame_, title, message) == QMessageBox::Yes ? kYes : kNo;
    case BoxKind::Stop:
      CKelMessageBox::Critical(&frame_, title, message);
      return kOk;
    case BoxKind::Warning:
    default:
      CKelMessageBox::Warning(&frame_, title, message);
      return kOk;
  }
}

bool CLuventoDocWindows::EditInstallationSettings(CLuventoInstallationDialogData& data) {
  // The dialog receives the box time-outs given earlier by SetBoxSettings.
  return CLuventoEditorDialogs::EditInstallationSettings(&frame_, data, boxSettings_);
}

bool CLuventoDocWindows::EditLuventoSettings(bool& connectAtStart) {
  return CLuventoEditorDialogs::EditLuventoSettings(&frame_, connectAtStart);
}

bool CLuventoDocWindows::EditArchiveSettings(std::uint32_t& maxFileSize, std::uint32_t& maxArchiveSizeMB) {
  return CLuventoEditorDialogs::EditArchiveSettings(&frame_, maxFileSize, maxArchiveSizeMB);
}

bool CLuventoDocWindows::EditProjectProperties(std::string& author, std::string& description) {
  return CLuventoEditorDialogs::EditProjectProperties(&frame_, author, description);
}

GUID CLuventoDocWindows::GetSelectedInstallation() const { return frame_.GetSelectedInstallation(); }

void CLuventoDocWindows::RedrawGroupTree() { frame_.RedrawGroupTree(); }

void CLuventoDocWindows::SelectInstallation(const GUID& installation) { frame_.SelectInstallation(installation); }

void CLuventoDocWindows::OpenReport(const std::string& reportFile) {
  // Does nothing while no opener is set.
  if (openReport_) openReport_(reportFile);
}

// Only leaves the event loop with that code; nothing is destroyed here.
void CLuventoDocWindows::Quit(int exitCode) { QApplication::exit(exitCode); }
