#pragma once
// The editor as a service without windows ("KelLuventoEditor --headless /LuventoEdit
// {GUID}"): the document, the 50 ms tick, the station coupling, sequences, the archive
// and the MQTT gateway run as under the main frame; messages go to standard output.
// With the machine settings' consent it also runs the MQTT gateway and the control page.
// SIGTERM, SIGINT or SIGHUP ends it cleanly: box requests in flight cancelled, sequences
// stopped, project saved, lock released, and the gateway's last status events still
// published.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/LuventoConsoleMessages.h"
#include "app/LuventoEditorApplication.h"
#include "app/LuventoHeadlessUserInterface.h"
#include "app/LuventoVisualisationServers.h"

class RegistryHive;

class CLuventoEditorHeadless {
 public:
  static constexpr const char* kOption = "--headless";
  static constexpr std::chrono::milliseconds kTickInterval{50};
  // The exit status when the project could not be saved at the stop.
  static constexpr int kSaveFailedExitCode = 1;

  CLuventoEditorHeadless(RegistryHive& userHive, RegistryHive& machineHive,
                         const IClock& clock = SystemClock::Instance());
  ~CLuventoEditorHeadless();

  // True when the arguments (without the program name) ask for the service.
  static bool Requested(const std::vector<std::string>& args);
  // Blocks SIGTERM, SIGINT and SIGHUP in the calling thread, so that every thread started later
  // leaves them to the service loop. Call before anything starts a thread.
  static void BlockStopSignals();

  // Runs until a stop signal or a quit; the process's exit code.
  int Run(const std::vector<std::string>& args);

 private:
  void Loop();
  // How long until the fades have a request due; none while no fade runs.
  std::optional<std::chrono::milliseconds> FadeDueIn();

  // The lists and the windows' stand-in outlive the application that points at them.
  CLuventoConsoleMessages console_;
  CLuventoHeadlessUserInterface ui_;
  CLuventoEditorApplication core_;
  CLuventoVisualisationServers servers_;
};
