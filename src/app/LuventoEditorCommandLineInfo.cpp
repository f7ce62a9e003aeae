/*
 * Turns the argument list into the shell command, the mode flags and the project identifier. Parse
 * sorts each argument into an option or a parameter and passes it to ParseOption or
 * ParseParameter. After all arguments are read, it derives the final shell command and the splash
 * flag. Options and parameters share state in order: a parameter is read as a project identifier
 * only when an edit mode option came before it.
 */
#include "app/LuventoEditorCommandLineInfo.h"

#include <strings.h>

namespace {

bool Is(const std::string& option, const char* name) { return strcasecmp(option.c_str(), name) == 0; }

// Known option names: only these make a leading "/" an option marker, so that an
// absolute path such as "/home/x" stays a parameter.
bool IsKnownOption(const std::string& name) {
  for (const char* known : {"pt", "p", "dde"})
    if (name == known) return true;
  for (const char* known : {"Unregister", "Unregserver", "Embedding", "Automation", "LuventoEdit", "UserEdit",
                            "UserPlay", "AutoStart", "StartFromCtrl"})
    if (Is(name, known)) return true;
  return false;
}

}  // namespace

void CLuventoEditorCommandLineInfo::Parse(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    bool marked = !arg.empty() && (arg[0] == '-' || (arg[0] == '/' && IsKnownOption(arg.substr(1))));
    if (marked) ParseOption(arg.substr(1));
    else ParseParameter(arg);
  }
  // A file named with no other shell command means opening it; print and the other commands keep
  // the file as their operand.
  if (shellCommand == ShellCommand::FileNew && !fileName.empty()) shellCommand = ShellCommand::FileOpen;
  showSplash = !noSplashOption_;
}

void CLuventoEditorCommandLineInfo::ParseOption(const std::string& option) {
  // "pt", "p" and "dde" match with case; the other options go through Is, which ignores case.
  if (option == "pt") {
    shellCommand = ShellCommand::FilePrintTo;
  } else if (option == "p") {
    shellCommand = ShellCommand::FilePrint;
  } else if (Is(option, "Unregister") || Is(option, "Unregserver")) {
    shellCommand = ShellCommand::AppUnregister;
  } else if (option == "dde") {
    shellCommand = ShellCommand::FileDDE;
    userInControl = false;
  } else if (Is(option, "Embedding")) {
    runEmbedded = true;
    noSplashOption_ = true;
    userInControl = false;
  } else if (Is(option, "Automation")) {
    runAutomated = true;
    noSplashOption_ = true;
    userInControl = false;
  } else if (Is(option, "LuventoEdit")) {
    luventoEdit = 1;
    noSplashOption_ = true;
  } else if (Is(option, "UserEdit")) {
    userEdit = 1;
  } else if (Is(option, "UserPlay")) {
    userPlay = 1;
  } else if (Is(option, "AutoStart")) {
    autoStart = 1;
  } else if (Is(option, "StartFromCtrl")) {
    startFromCtrl = 1;
  }
}

void CLuventoEditorCommandLineInfo::ParseParameter(const std::string& parameter) {
  // Order matters: "/LuventoEdit {GUID}" sets projectId, while "{GUID} /LuventoEdit" makes
  // "{GUID}" the file name.
  if (AnyEditMode()) {
    if (auto gid = GUID::ParseRegistry(parameter)) {
      projectId = *gid;
      return;
    }
  }
  // What the shell makes of a plain parameter: the file, then the printer's names.
  if (fileName.empty()) fileName = parameter;
  else if (shellCommand == ShellCommand::FilePrintTo && printerName.empty()) printerName = parameter;
  else if (shellCommand == ShellCommand::FilePrintTo && driverName.empty()) driverName = parameter;
  else if (shellCommand == ShellCommand::FilePrintTo && portName.empty()) portName = parameter;
}
