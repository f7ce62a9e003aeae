#pragma once
// What serves the open project to others beside the program's own windows: the MQTT
// gateway and the control page, each started when the machine settings turn it on, both
// in the service and in the windowed editor. Runs on the program's loop thread: Start
// after a project is open, Tick on the 50 ms tick, Stop before the project closes. They
// see what the program sends through their own visualisation ports and write back
// through them; what they report becomes System lines here.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "platform/Guid.h"

class CKelMqttGateway;
class CLuventoGroupGateway;
class CLuventoInstallation;
class CKelWebServer;
class CLuventoEditorApplication;
class RegistryHive;

class CLuventoVisualisationServers {
 public:
  CLuventoVisualisationServers(CLuventoEditorApplication& core, RegistryHive& machineHive);
  ~CLuventoVisualisationServers();
  CLuventoVisualisationServers(const CLuventoVisualisationServers&) = delete;
  CLuventoVisualisationServers& operator=(const CLuventoVisualisationServers&) = delete;

  // For the document's open project (nothing without one).
  void Start();
  // Hands them the boxes' availability and the sequences, follows a project the window
  // opened in the meantime, and shows their reports.
  void Tick();
  // The first step of a stop that loses nothing: the page refuses writes (503, Retry-After)
  // and the gateway reads no further request, leaving them with the broker for the next
  // start. Those taken before are in the document's road when this returns.
  void StopTakingWrites();
  // The gateway delivers what waits (up to a second), the page's connections end.
  void Stop();
  // Their reports as System lines (red for failures).
  void ShowReports();

  bool GatewayConnected() const;
  // Where the page is served ("" while it is not).
  std::string PageAddress() const;
  // What a status bar shows of them, e.g. "MQTT: connected  Page: https://10.0.0.2:8443/";
  // empty while both are off.
  std::string StatusText() const;

 private:
  struct Report {
    std::string text;
    bool error;
    bool outside = false;  // caused from outside: traced in the share kept for such lines
  };
  void StartGateway();
  void StartPage();
  void TellInstallations();
  void TellAvailability();
  void TellSequences();
  // The installation's last red line with the time it came (the page shows it as past once
  // the box answers again).
  std::string RedLineWithItsTime(const CLuventoInstallation& inst);
  // The lights' last levels into the project's folder when they changed (at most once a
  // second), and at the stop.
  void KeepLightLevels(bool now);
  void Keep(const std::string& text, bool error, bool outside = false);

  CLuventoEditorApplication& core_;
  RegistryHive& machineHive_;
  GUID project_;
  std::unique_ptr<CKelMqttGateway> gateway_;
  std::unique_ptr<CLuventoGroupGateway> groupGateway_;  // the groups' side of the gateway
  std::unique_ptr<CKelWebServer> web_;

  static constexpr std::chrono::seconds kSequenceScanInterval{3};
  // Every light's discovery message carries the effect list: a folder of thousands of
  // sequences would make each of them large. The rest can still be started by name.
  static constexpr std::size_t kMaxSequences = 256;
  std::chrono::steady_clock::time_point nextSequenceScan_{};
  std::uint64_t levelsKept_ = 0;
  SteadyTime nextLevelsWrite_ = 0;
  std::string levelsFolder_;
  std::map<GUID, std::pair<std::string, FileTime>> redLinesSeen_;
  std::uint64_t availabilityToldAt_ = ~std::uint64_t{0};  // LinkGeneration when they last heard
  std::uint64_t redLinesToldAt_ = ~std::uint64_t{0};      // RedLineGeneration when the page last heard
  // GidGeneration, the installation count and the document's count of edits when the page
  // and the gateway last got the installations.
  std::uint64_t installationsToldAt_ = 0;
  int installationsTold_ = 0;
  std::uint64_t editsTold_ = 0;
  std::size_t sequencesFound_ = 0;  // the sequences found at the last scan
  // Filled on the servers' threads, emptied on the loop thread.
  std::mutex reportsMutex_;
  std::deque<Report> reports_;
};
