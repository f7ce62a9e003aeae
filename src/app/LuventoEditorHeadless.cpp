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

#include "platform/Colour.h"

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

CLuventoEditorHeadless::CLuventoEditorHeadless(RegistryHive& userHive, RegistryHive& machineHive, const IClock& clock)
    : console_(stdout, clock), core_(userHive, machineHive, clock), servers_(core_, machineHive) {}

CLuventoEditorHeadless::~CLuventoEditorHeadless() {
  core_.Exit();
  servers_.Stop();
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
  // The boxes first: a request the broker kept for us from before a stop reaches its box.
  core_.ConnectForMode(commandLine);
  servers_.Start();
  core_.Messages().AddSystemMessage("Running without windows: project " + core_.Document().GetProjectId().ToRegistryString(),
                                    colours::kNormal);

  Loop();

  // Nothing acknowledged is lost: no further write is taken, those taken are carried out,
  // then the document closes and saves. Its last reports (connection off) still pass the
  // gateway before it leaves the broker.
  servers_.StopTakingWrites();
  core_.FinishTakenWrites();
  core_.Document().SetUserInterface(nullptr);
  const HRESULT closed = core_.Exit();
  servers_.Stop();
  core_.Messages().SetLists(nullptr);
  if (ui_.QuitRequested()) return ui_.ExitCode();
  return FAILED(closed) ? kSaveFailedExitCode : 0;  // the red line above says why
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
    servers_.Tick();
    // A long tick shortens the next wait, so that the ticks keep their pace.
    nextTick = std::max(nextTick + kTickInterval, Clock::now());
  }
  close(signals);
}

std::optional<std::chrono::milliseconds> CLuventoEditorHeadless::FadeDueIn() {
  return core_.HasDocument() ? core_.Document().FadeDueIn() : std::nullopt;
}
