#pragma once
// The main document's questions, answered by the windows: message boxes over the main
// frame, the settings dialogs, the group tree's selection, the report window and the end
// of the program.
#include <functional>

#include "app/LuventoDocUserInterface.h"
#include "box/BoxSettings.h"

class CMainFrame;

class CLuventoDocWindows final : public ILuventoDocUserInterface {
 public:
  using ReportOpener = std::function<void(const std::string& reportFile)>;

  explicit CLuventoDocWindows(CMainFrame& frame) : frame_(frame) {}
  void SetReportOpener(ReportOpener opener) { openReport_ = std::move(opener); }
  // The time-outs the installation dialog's Test keeps.
  void SetBoxSettings(const CLuventoBoxSettings& settings) { boxSettings_ = settings; }

  int ShowMessageBox(const std::string& text, BoxKind kind) override;
  bool EditInstallationSettings(CLuventoInstallationDialogData& data) override;
  bool EditLuventoSettings(bool& connectAtStart) override;
  bool EditArchiveSettings(std::uint32_t& maxFileSize, std::uint32_t& maxArchiveSizeMB) override;
  bool EditProjectProperties(std::string& author, std::string& description) override;
  GUID GetSelectedInstallation() const override;
  void RedrawGroupTree() override;
  void SelectInstallation(const GUID& installation) override;
  void OpenReport(const std::string& reportFile) override;
  void Quit(int exitCode) override;

 private:
  CMainFrame& frame_;
  ReportOpener openReport_;
  CLuventoBoxSettings boxSettings_;
};
