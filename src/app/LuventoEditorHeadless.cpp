#include "app/LuventoEditorHeadless.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/LuventoInstallationMgr.h"
#include "model/ModelGenerations.h"
#include "platform/Colour.h"
#include "sequences/SequenceDirectory.h"
#include "suite/mqtt/KelMqttGateway.h"

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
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
    h.startSequence = gid(LuventoTypeStartSequence);
    h.sequenceName = gid(LuventoTypeSequenceName);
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
    : console_(stdout, clock), machineHive_(&machineHive), core_(userHive, machineHive, clock) {}

CLuventoEditorHeadless::~CLuventoEditorHeadless() {
  core_.Exit();
  if (gateway_) gateway_->Stop();
  console_.WriteRepeatCounts();
}

bool CLuventoEditorHeadless::Requested(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), kOption) != args.end();
}

void CLuventoEditorHeadless::BlockStopSignals() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int CLuventoEditorHeadless::Run(const std::vector<std::string>& args) {
  // Standard output may be a pipe whose reader ends (a pager, a log collector that
  // restarts): its writes then fail and are counted instead of ending the service
  // unsaved. The sockets report a gone peer as an error already.
  std::signal(SIGPIPE, SIG_IGN);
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
  core_.Messages().SetLists(&console_, true);
  core_.Document().SetUserInterface(&ui_);
  core_.Document().SetRefuseUnreadableProject(true);
  core_.CheckDirectories();
  if (FAILED(core_.OpenDocument(commandLine))) {
    const std::string& why = core_.Document().GetLastLoadError();
    std::fprintf(stderr, "KelLuventoEditor: the project %s cannot be opened.%s%s\n",
                 commandLine.projectId.ToRegistryString().c_str(), why.empty() ? "" : " ", why.c_str());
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
  TellGateway();
  if (FAILED(gateway_->Start())) {
    gateway_.reset();
    PrintGatewayReports();
    core_.Messages().AddSystemMessage("MQTT: the gateway cannot be started", colours::kError);
  }
}

void CLuventoEditorHeadless::Loop() {
  // The stop signals, finished box requests and arriving packets wake the loop at once;
  // the 50 ms tick comes from the poll time-out.
  const sigset_t stopSignals = StopSignals();
  const int signals = signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals < 0) {
    core_.Messages().AddSystemMessage("The service cannot watch its stop signals; it ends.", colours::kError);
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::time_point nextTick = Clock::now() + kTickInterval;
  while (!ui_.QuitRequested()) {
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextTick - Clock::now());
    // A fade's next request may be due before the tick: it keeps its own pace.
    if (const std::optional<std::chrono::milliseconds> fade = FadeDueIn(); fade && *fade < wait) wait = *fade;
    pollfd fds[] = {{signals, POLLIN, 0}, {core_.BoxCompletionFd(), POLLIN, 0}, {core_.PacketArrivalFd(), POLLIN, 0}};
    if (poll(fds, 3, wait.count() > 0 ? static_cast<int>(wait.count()) : 0) < 0) {
      if (errno == EINTR) continue;
      core_.Messages().AddSystemMessage(std::string("The service loop failed (") + std::strerror(errno) + "); it ends.",
                                        colours::kError);
      break;
    }
    if (fds[0].revents & POLLIN) break;
    if (fds[1].revents & POLLIN) core_.DispatchBoxCompletions();
    if (fds[2].revents & POLLIN) core_.ProcessArrivedPackets();
    if (const std::optional<std::chrono::milliseconds> fade = FadeDueIn(); fade && fade->count() <= 0)
      core_.Document().RunFades();
    const Clock::time_point now = Clock::now();
    if (now < nextTick) continue;
    core_.Tick();
    TellGateway();
    PrintGatewayReports();
    // A long tick shortens the next wait, so that the ticks keep their pace.
    nextTick = std::max(nextTick + kTickInterval, Clock::now());
  }
  close(signals);
}

std::optional<std::chrono::milliseconds> CLuventoEditorHeadless::FadeDueIn() {
  return core_.HasDocument() ? core_.Document().FadeDueIn() : std::nullopt;
}

void CLuventoEditorHeadless::TellGateway() {
  if (!gateway_) return;
  // Only after a box's state changed: a building of thousands is not walked every tick.
  if (const std::uint64_t links = LinkGeneration(); links != availabilityToldAt_) {
    availabilityToldAt_ = links;
    CLuventoInstallationMgr& installations = core_.Document().GetInstallations();
    for (int i = 0; i < installations.GetCount(); ++i) {
      const CLuventoInstallation& inst = *installations.GetAt(i);
      gateway_->SetAvailability(inst.GetGid(), inst.IsConnected() && !inst.LastRequestFailed());
    }
  }
  // Sequence files come and go while the service runs: look again now and then.
  const auto now = std::chrono::steady_clock::now();
  if (now < nextSequenceScan_) return;
  nextSequenceScan_ = now + kSequenceScanInterval;
  SequenceNameList sequences = ListSequenceNames(core_.Sequences().GetSequenceDirectory(), kMaxEffects);
  if (sequences.found > kMaxEffects && sequences.found != effectsFound_)
    core_.Messages().AddSystemMessage("MQTT: the sequence folder holds " + std::to_string(sequences.found) +
                                          " sequences; the first " + std::to_string(kMaxEffects) +
                                          " are offered as effects, the others start by their name",
                                      colours::kNormal);
  effectsFound_ = sequences.found;
  gateway_->SetEffects(std::move(sequences.names));
}

void CLuventoEditorHeadless::PrintGatewayReports() {
  std::deque<GatewayReport> reports;
  {
    std::lock_guard lock(reportsMutex_);
    reports.swap(reports_);
  }
  for (const GatewayReport& r : reports) core_.Messages().AddSystemMessage(r.text, r.error ? colours::kError : colours::kNormal);
}
