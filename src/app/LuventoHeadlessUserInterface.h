#pragma once
// What the main document asks of the windows, answered without windows: message boxes
// become lines on standard output and every question is answered No (nobody is there to
// say Yes); dialogs are cancelled; a quit asks the service loop to end with its code.
#include <atomic>

#include "app/LuventoDocUserInterface.h"

class CLuventoHeadlessUserInterface final : public ILuventoDocUserInterface {
 public:
  int ShowMessageBox(const std::string& text, BoxKind kind) override;
  bool EditInstallationSettings(CLuventoInstallationDialogData&) override { return false; }
  bool EditLuventoSettings(bool&) override { return false; }
  bool EditArchiveSettings(std::uint32_t&, std::uint32_t&) override { return false; }
  bool EditProjectProperties(std::string&, std::string&) override { return false; }
  GUID GetSelectedInstallation() const override { return GUID_NULL; }
  void RedrawGroupTree() override {}
  void OpenReport(const std::string&) override {}
  void Quit(int exitCode) override;

  bool QuitRequested() const { return quit_.load(); }
  int ExitCode() const { return exitCode_.load(); }

 private:
  std::atomic<bool> quit_{false};
  std::atomic<int> exitCode_{0};
};
