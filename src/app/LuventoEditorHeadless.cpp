#include "app/LuventoEditorHeadless.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "model/LuventoInstallationMgr.h"
#include "platform/Colour.h"
#include "suite/mqtt/KelMqttGateway.h"

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

// Waits up to `wait` for a stop signal; true when one came.
bool StopSignalArrived(std::chrono::milliseconds wait) {
  const sigset_t set = StopSignals();
  timespec timeout{static_cast<time_t>(wait.count() / 1000), static_cast<long>((wait.count() % 1000) * 1000000)};
  siginfo_t info;
  for (;;) {
    int signal = sigtimedwait(&set, &info, &timeout);
    if (signal > 0) return true;
    if (errno != EINTR) return false;  // EAGAIN: the time is up
  }
}

// What the gateway announces to Home Assistant: each installation with its data points.
std::vector<CKelHaInstallation> HomeAssistantInstallations(CLuventoInstallationMgr& installations) {
  std::vector<CKelHaInstallation> out;
  for (int i = 0; i < installations.GetCount(); ++i) {
    const CLuventoInstallation& inst = *installations.GetAt(i);
    auto gid = [&](int type) {
      const CLuventoDataPoint* p = inst.GetDataPointByType(type);
      return p ? p->GetGid() : GUID();
    };
    CKelHaInstallation h;
    h.gid = inst.GetGid();
    h.name = inst.GetName();
    h.red = gid(LuventoTypeRed);
    h.green = gid(LuventoTypeGreen);
    h.blue = gid(LuventoTypeBlue);
    h.white = gid(LuventoTypeWhite);
    h.colourTemperature = gid(LuventoTypeColorTemperature);
    h.acv = gid(LuventoTypeAcv);
    h.lightness = gid(LuventoTypeLightness);
    h.x = gid(LuventoTypeX);
    h.y = gid(LuventoTypeY);
    if (const CLuventoDataPoint* p = inst.GetDataPointByType(LuventoTypeAcv)) h.acvName = p->GetName();
    if (const CLuventoDataPoint* p = inst.GetDataPointByType(LuventoTypeLightness)) h.lightnessName = p->GetName();
    if (const CLuventoDataPoint* p = inst.GetDataPointByType(LuventoTypeColorTemperature)) {
      h.minKelvin = p->GetMinimum();
      h.maxKelvin = p->GetMaximum();
    }
    out.push_back(std::move(h));
  }
  return out;
}

}  // namespace

CLuventoEditorHeadless::CLuventoEditorHeadless(RegistryHive& userHive, RegistryHive& machineHive, const IClock& clock)
    : machineHive_(&machineHive), core_(userHive, machineHive, clock) {}

CLuventoEditorHeadless::~CLuventoEditorHeadless() {
  core_.Exit();
  if (gateway_) gateway_->Stop();
}

bool CLuventoEditorHeadless::Requested(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), kOption) != args.end();
}

void CLuventoEditorHeadless::BlockStopSignals() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int CLuventoEditorHeadless::Run(const std::vector<std::string>& args) {
  std::vector<std::string> rest;
  std::copy_if(args.begin(), args.end(), std::back_inserter(rest), [](const std::string& a) { return a != kOption; });
  CLuventoEditorCommandLineInfo commandLine;
  commandLine.Parse(rest);
  if (commandLine.projectId.IsNull()) {
    std::fprintf(stderr,
                 "KelLuventoEditor: --headless needs a mode and a project identifier, e.g. "
                 "--headless /LuventoEdit {6B29FC40-CA47-1067-B31D-00DD010662DA}\n");
    return 1;
  }

  std::string error;
  if (FAILED(core_.Start(error))) {
    std::fprintf(stderr, "KelLuventoEditor: %s\n", error.empty() ? "the program cannot start." : error.c_str());
    return 1;
  }
  core_.Messages().SetLists(&console_);
  core_.Document().SetUserInterface(&ui_);
  core_.CheckDirectories();
  if (FAILED(core_.OpenDocument(commandLine))) {
    std::fprintf(stderr, "KelLuventoEditor: the project %s cannot be opened.\n",
                 commandLine.projectId.ToRegistryString().c_str());
    core_.Exit();
    return 1;
  }
  StartGateway();
  core_.ConnectForMode(commandLine);
  core_.Messages().AddSystemMessage("Running without windows: project " + core_.Document().GetProjectId().ToRegistryString(),
                                    colours::kNormal);

  Loop();

  // The document goes first, so that its last reports (connection off) still pass the
  // gateway before it leaves the broker.
  core_.Document().SetUserInterface(nullptr);
  const HRESULT closed = core_.Exit();
  if (gateway_) gateway_->Stop();
  PrintGatewayReports();
  core_.Messages().SetLists(nullptr);
  if (ui_.QuitRequested()) return ui_.ExitCode();
  return FAILED(closed) ? kSaveFailedExitCode : 0;  // the red line above says why
}

void CLuventoEditorHeadless::StartGateway() {
  CKelMqttSettings settings = CKelMqttSettings::Read(*machineHive_);
  if (!settings.enabled) return;
  std::string password;
  if (!settings.passwordFile.empty()) {
    std::string problem;
    auto read = ReadMqttPasswordFile(settings.passwordFile, problem);
    if (!read) {
      core_.Messages().AddSystemMessage("MQTT: the password file cannot be used (" + problem + "); the gateway stays off",
                                        colours::kError);
      return;
    }
    password = std::move(*read);
  }
  gateway_ = std::make_unique<CKelMqttGateway>(core_.Document().GetProjectId(), settings, std::move(password),
                                               [this](const std::string& text, bool error) {
                                                 std::lock_guard lock(reportsMutex_);
                                                 reports_.push_back({text, error});
                                               });
  gateway_->SetInstallations(HomeAssistantInstallations(core_.Document().GetInstallations()));
  if (FAILED(gateway_->Start())) {
    gateway_.reset();
    PrintGatewayReports();
    core_.Messages().AddSystemMessage("MQTT: the gateway cannot be started", colours::kError);
  }
}

void CLuventoEditorHeadless::Loop() {
  const IClock& clock = core_.Clock();
  std::chrono::milliseconds wait = kTickInterval;
  while (!ui_.QuitRequested()) {
    if (StopSignalArrived(wait)) return;
    const FileTime started = clock.Now();
    // The main frame's timer in its order.
    core_.Document().Tick();
    core_.AppModel().DeliverStationPackets();
    PrintGatewayReports();
    // A long tick shortens the next wait, so that the ticks keep their pace.
    const FileTime now = clock.Now();
    const auto spent = std::chrono::milliseconds(now > started ? (now - started) / filetime::kPerMillisecond : 0);
    wait = spent >= kTickInterval ? std::chrono::milliseconds(0) : kTickInterval - spent;
  }
}

void CLuventoEditorHeadless::PrintGatewayReports() {
  std::deque<GatewayReport> reports;
  {
    std::lock_guard lock(reportsMutex_);
    reports.swap(reports_);
  }
  for (const GatewayReport& r : reports) core_.Messages().AddSystemMessage(r.text, r.error ? colours::kError : colours::kNormal);
}
