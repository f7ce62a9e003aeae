#pragma once
// The editor's command line: its mode options and the project identifier, plus what is
// left of the shell's own options.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Guid.h"

class CLuventoEditorCommandLineInfo {
 public:
  enum class ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister };

  // argv without the program name.
  void Parse(const std::vector<std::string>& args);

  std::int32_t luventoEdit = 0;
  std::int32_t userEdit = 0;
  std::int32_t userPlay = 0;
  std::int32_t autoStart = 0;
  std::int32_t startFromCtrl = 0;
  GUID projectId;

  ShellCommand shellCommand = ShellCommand::FileNew;
  bool runEmbedded = false;
  bool runAutomated = false;
  bool showSplash = true;
  // False for "dde", "Embedding" and "Automation": the application then ends when its
  // last client lets go.
  bool userInControl = true;
  std::string fileName;
  std::string printerName, driverName, portName;

  // Minimised for "AutoStart" and "StartFromCtrl".
  bool StartMinimised() const { return autoStart || startFromCtrl; }
  bool AnyEditMode() const { return luventoEdit || userEdit || userPlay; }

 private:
  void ParseOption(const std::string& option);
  void ParseParameter(const std::string& parameter);

  bool noSplashOption_ = false;
};
