#pragma once
// The editor as a service without windows ("KelLuventoEditor --headless /LuventoEdit
// {GUID}"): the document, the 50 ms tick, the station coupling, sequences, the archive
// and the MQTT gateway run as under the main frame; messages go to standard output.
// SIGTERM, SIGINT or SIGHUP ends it cleanly: box requests in flight cancelled, sequences
// stopped, project saved, lock released, and the gateway's last status events still
// published.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/LuventoConsoleMessages.h"
#include "app/LuventoEditorApplication.h"
#include "app/LuventoHeadlessUserInterface.h"

class CKelMqttGateway;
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
  struct GatewayReport {
    std::string text;
    bool error;
  };

  void StartGateway();
  void Loop();
  void PrintGatewayReports();
  // How long until the fades have a request due; none while no fade runs.
  std::optional<std::chrono::milliseconds> FadeDueIn();
  // Hands the gateway what it shows of the boxes: their availability and the effects.
  void TellGateway();

  // The lists and the windows' stand-in outlive the application that points at them.
  CLuventoConsoleMessages console_;
  CLuventoHeadlessUserInterface ui_;
  RegistryHive* machineHive_;
  CLuventoEditorApplication core_;
  std::unique_ptr<CKelMqttGateway> gateway_;
  static constexpr std::chrono::seconds kSequenceScanInterval{3};
  // Every light's discovery message carries the effect list: a folder of thousands of
  // sequences would make each of them large. The rest can still be started by name.
  static constexpr std::size_t kMaxEffects = 256;
  std::chrono::steady_clock::time_point nextSequenceScan_{};
  std::uint64_t availabilityToldAt_ = ~std::uint64_t{0};  // LinkGeneration when the gateway last heard
  std::size_t effectsFound_ = 0;  // the sequences found at the last scan
  // Filled on the gateway's threads, emptied on the loop thread.
  std::mutex reportsMutex_;
  std::deque<GatewayReport> reports_;
};
