// Box traffic of the editor as a service, measured in one run with the real
// "KelLuventoEditor --headless" process, an Eclipse Mosquitto broker and loopback boxes:
//  (a) one write to every box of a project at once (what a sequence step does), 100 and
//      1,000 boxes answering after 20 ms: publish of the first write to the last echo,
//      against libcurl's multi interface sending the same GETs from this process;
//  (b) the longest wait for a read while one box never answers, against the same reads
//      with every box answering;
//  (c) the median publish -> state time of single writes to a box that answers at once,
//      against a plain libmosquitto round trip through the same broker;
//  (d) the editor's resident memory while a sequence steps on every box each second for
//      LUVENTO_SOAK_SECONDS (default 120): the growth from the first to the last quarter
//      of the run, against the memory at its start;
//  (e) a building: 300 installations (150 boxes answering, 100 whose port refuses, 50 that
//      accept and never answer), a sequence stepping every second on each, for
//      LUVENTO_BUILDING_SECONDS (default 120), beside the same run on the 150 live boxes
//      alone: memory growth, open descriptors, CPU time, single writes to a live box, and
//      what the service says about the dead boxes (its output and its trace files).
//  (f) a flood: one client of the broker publishes writes to nine boxes as fast as it can
//      for LUVENTO_FLOOD_SECONDS (default 20): the editor's memory in the first and the
//      second half of the flood (beside the broker's), what it says, the time until a read
//      is answered once the flood stops, the stop.
//  (g) a campus: 10,000 installations in one service, each box a loopback host of its own,
//      500 of them silent, a sequence stepping every second on each (LUVENTO_CAMPUS_SECONDS,
//      default 60, three runs), beside the 9,500 live boxes alone and 1,000 of them.
//  (h) fades: 200 boxes gliding at once at ten requests a second each (2,000 a second):
//      each request's lateness against its schedule and each fade's last request against
//      its end, and the CPU per request beside one-off writes (LUVENTO_FADE_SECONDS).
//  (i) many slow fades: 1,000 and then 10,000 installations, red gliding from 0 to 100
//      over ten minutes on each (Home Assistant's transition), measured for
//      LUVENTO_MANY_FADES_SECONDS (default 60) each: the CPU of the service's loop thread
//      (which runs the fades) per request, and of the whole service. Goal: the loop's
//      CPU per request at 10,000 within 1.5x of that at 1,000 (a wake-up costs what is due,
//      not the number of fades).
// Run by hand (LUVENTO_SOAK_ONLY=1 runs only (d), LUVENTO_BUILDING_ONLY=1 only (e),
// LUVENTO_FLOOD_ONLY=1 only (f), LUVENTO_CAMPUS_ONLY=1 only (g), LUVENTO_FADE_ONLY=1 only (h),
// LUVENTO_MANY_FADES_ONLY=1 only (i); (g) and (i) run with the others only with
// LUVENTO_CAMPUS=1):
//               cmake --build --preset ci --target headless_traffic_bench KelLuventoEditor
//               ./build/ci/bench/headless_traffic_bench   (LUVENTO_SOAK_SECONDS=3600 for an hour of (d))
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchFigures.h"
#include "DocTestSupport.h"
#include "LoopbackBoxHosts.h"
#include "LoopbackBoxServer.h"
#include "MosquittoBroker.h"
#include "RecordingBoxHost.h"
#include "TempDir.h"
#include "box/BoxSettings.h"
#include "support/KelDbgApp.h"

extern char** environ;

namespace {

using bench_figures::CpuSeconds;
using bench_figures::Percentile;

using namespace testing_support;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A libmosquitto client keeping every message of its subscription with its arrival time.
class Listener {
 public:
  Listener(int port, const std::string& id, const std::string& filter) : filter_(filter) {
    client_ = mosquitto_new(id.c_str(), true, this);
    mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(client_, [](mosquitto* c, void* self, int rc) {
      if (rc == 0) mosquitto_subscribe(c, nullptr, static_cast<Listener*>(self)->filter_.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
      static_cast<Listener*>(self)->subscribed_ = true;
    });
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* me = static_cast<Listener*>(self);
      if (m->retain) return;
      std::lock_guard lock(me->mutex_);
      me->messages_.push_back({m->topic, std::string(static_cast<const char*>(m->payload), m->payloadlen)});
      me->arrived_.notify_all();
    });
    mosquitto_connect(client_, "127.0.0.1", port, 30);
    mosquitto_loop_start(client_);
    for (auto end = Clock::now() + 20s; !subscribed_ && Clock::now() < end;) std::this_thread::sleep_for(2ms);
  }
  ~Listener() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
  }
  void Publish(const std::string& topic, const std::string& payload) {
    mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, false);
  }
  // Takes nothing more from the broker: a listener that is done costs the machine nothing
  // while the service is measured (at 10,000 states a second it cost what the boxes did).
  void StopListening() { mosquitto_unsubscribe(client_, nullptr, filter_.c_str()); }
  // Waits until `count` messages satisfy `match` (counting from `from`); false on time-out.
  template <typename Match>
  bool WaitFor(std::size_t from, std::size_t count, Match match, std::chrono::milliseconds limit = 30s) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] {
      std::size_t n = 0;
      for (std::size_t i = from; i < messages_.size(); ++i) n += match(messages_[i].first, messages_[i].second) ? 1 : 0;
      return n >= count;
    });
  }
  std::size_t Count() {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }

 private:
  mosquitto* client_;
  std::string filter_;
  std::atomic<bool> subscribed_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::pair<std::string, std::string>> messages_;
};

int Status(const std::string& payload) { return nlohmann::json::parse(payload, nullptr, false).value("status", 0); }

class Bench {
 public:
  // The broker's notices are what it drops: the bench prints them ("the broker said").
  explicit Bench(std::string brokerConfig = "") : broker("set_tcp_nodelay true\nlog_type notice\n" + brokerConfig) {
    project = suite.CreateProject("Bench");
    std::filesystem::create_directories(dir.Path() / "tmp");
    std::filesystem::create_directories(dir.Path() / "app" / "LuventoEditor" / "Sequences");
    char port[9];
    std::snprintf(port, sizeof port, "%08x", static_cast<unsigned>(broker.Port()));
    dir.Write("machine.reg", "[Software\\Morvanti\\KelC\\KelStation\\Paths]\n\"Data\"=\"" + suite.data.Str() +
                                 "\"\n[Software\\Morvanti\\KelC\\Paths]\n\"Temp\"=\"" + (dir.Path() / "tmp").string() +
                                 "\"\n\"App\"=\"" + (dir.Path() / "app").string() +
                                 "\"\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\MQTT]\n\"Enabled\"=dword:00000001\n"
                                 "\"Host\"=\"127.0.0.1\"\n\"Port\"=dword:" + port + "\n");
  }

  // The project's installations on these urls, connected at start; their lightness GUIDs.
  std::vector<GUID> WriteProject(const std::vector<std::string>& urls) {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    doc.OpenProjectAtStart(project);
    doc.GetInstallations().RemoveAll();
    std::vector<GUID> lightness;
    for (const std::string& url : urls) {
      CLuventoInstallation& inst = *doc.GetInstallations().AddNew();
      inst.SetUrl(url);
      lightness.push_back(inst.GetDataPointByType(LuventoTypeLightness)->GetGid());
    }
    doc.SetConnectAtStart(true);
    doc.CloseDocument();
    return lightness;
  }
  // The lights announced to Home Assistant, as the phases with light commands need.
  void EnableHomeAssistant() {
    std::ifstream machine(dir.Path() / "machine.reg");
    std::stringstream text;
    text << machine.rdbuf() << "\"HomeAssistantDiscovery\"=dword:00000001\n";
    dir.Write("machine.reg", text.str());
  }
  // The installations' GUIDs, in the project's order.
  std::vector<GUID> InstallationsOf() {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    doc.OpenProjectAtStart(project);
    std::vector<GUID> installations;
    for (int i = 0; i < doc.GetInstallations().GetCount(); ++i)
      installations.push_back(doc.GetInstallations().GetAt(i)->GetGid());
    doc.CloseDocument();
    return installations;
  }
  // The GUIDs of each quantity's data point, installation by installation.
  std::map<int, std::vector<GUID>> PointsOf(std::initializer_list<int> types) {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    doc.OpenProjectAtStart(project);
    std::map<int, std::vector<GUID>> points;
    for (int i = 0; i < doc.GetInstallations().GetCount(); ++i)
      for (int type : types) points[type].push_back(doc.GetInstallations().GetAt(i)->GetDataPointByType(type)->GetGid());
    doc.CloseDocument();
    return points;
  }
  // The sequence of the long runs, one second a step, started over the broker on every
  // installation; its data points by quantity.
  void StartSequences(Listener& listener, const std::map<int, std::vector<GUID>>& points) {
    const std::vector<GUID>& names = points.at(LuventoTypeSequenceName);
    const std::vector<GUID>& starts = points.at(LuventoTypeStartSequence);
    for (std::size_t i = 0; i < names.size(); ++i) {
      listener.Publish(Topic(names[i], "set"), "soak");
      listener.Publish(Topic(starts[i], "set"), "1");
    }
  }
  void WriteSoakSequence() {
    dir.Write("app/LuventoEditor/Sequences/soak", "100;0;0;0;;;;;;1\n0;100;0;0;;;;;;1\n;;;;;;40;;;1\n");
  }
  std::string Topic(const GUID& point, const char* action) const {
    return "luvento/" + project.ToString36() + "/" + point.ToString36() + "/" + action;
  }

  // The editor's process; true once it answers a read through the broker.
  bool StartEditor(Listener& listener, const GUID& probe) {
    std::vector<std::string> all{HEADLESS_EDITOR, "--headless", "/LuventoEdit", project.ToRegistryString()};
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"KELC_USER_REG=" + (dir.Path() / "user.reg").string(),
                                 "KELC_MACHINE_REG=" + (dir.Path() / "machine.reg").string()};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (dir.Path() / "out.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (auto end = Clock::now() + 30s; pid > 0 && Clock::now() < end;) {
      std::size_t from = listener.Count();
      listener.Publish(Topic(probe, "get"), "");
      if (listener.WaitFor(from, 1, [](const std::string&, const std::string& p) { return Status(p) == 20; }, 300ms))
        return true;
    }
    return false;
  }
  void StopEditor() {
    if (pid <= 0) return;
    const auto asked = Clock::now();
    kill(pid, SIGTERM);
    waitpid(pid, &lastExitStatus, 0);
    lastStopMs = MsSince(asked);
    pid = -1;
  }

  MosquittoBroker broker;
  LoopbackBoxServer boxes20 = LoopbackBoxServer::AnsweringAfter(20ms);
  LoopbackBoxServer instant = LoopbackBoxServer::AnsweringAfter(0ms);
  LoopbackBoxServer silent = LoopbackBoxServer::Holding();
  TempDir dir;
  SuiteRig suite{SystemClock::Instance()};
  RecordingBoxHost host;
  GUID project;
  pid_t pid = -1;
  // How the last editor ended: its wait status, and the time from SIGTERM to its end.
  int lastExitStatus = 0;
  double lastStopMs = 0;
};

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// The floor: the same GETs from one multi handle, one easy handle per box.
// maxConnections: 0 for libcurl's default (no bound).
double MultiFloorMs(const std::vector<std::string>& urls, long maxConnections = 0) {
  CURLM* multi = curl_multi_init();
  if (maxConnections > 0) curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, maxConnections);
  std::vector<CURL*> handles;
  auto start = Clock::now();
  for (const std::string& url : urls) {
    CURL* easy = curl_easy_init();
    std::string target = url + "?Room=0&Lightness=1";
    curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    curl_multi_add_handle(multi, easy);
    handles.push_back(easy);
  }
  for (int running = 1; running;) {
    curl_multi_perform(multi, &running);
    if (running) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  double ms = MsSince(start);
  for (CURL* easy : handles) {
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
  }
  curl_multi_cleanup(multi);
  return ms;
}

// The resident set of a process in kB; 0 when it cannot be read.
long ResidentKb(pid_t pid) {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!status) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  std::fclose(status);
  return kb;
}

// The means of the first and the last quarter of a run's samples.
struct QuarterMeans {
  double first = 0;
  double last = 0;
};
QuarterMeans CompareQuarters(const std::vector<long>& samples) {
  const std::size_t quarter = std::max<std::size_t>(1, samples.size() / 4);
  auto mean = [&](std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < from + quarter; ++i) sum += static_cast<double>(samples[i]);
    return sum / static_cast<double>(quarter);
  };
  return {mean(0), mean(samples.size() - quarter)};
}

// (d) A sequence with the shortest wait (one second) on every box, started over the
// broker; the editor's memory sampled every second. Goal: the last quarter's mean exceeds
// the first quarter's by less than 5 % of the memory at the start (nothing sent is kept).
bool SoakMemory(Bench& bench, const std::vector<std::string>& urls) {
  const char* configured = std::getenv("LUVENTO_SOAK_SECONDS");
  const int seconds = std::max(8, configured ? std::atoi(configured) : 120);
  bench.WriteSoakSequence();
  bench.WriteProject(urls);
  const auto points = bench.PointsOf({LuventoTypeSequenceName, LuventoTypeStartSequence});
  Listener listener(bench.broker.Port(), "bench-d", "luvento/" + bench.project.ToString36() + "/+/state");
  if (!bench.StartEditor(listener, points.at(LuventoTypeStartSequence)[0])) return false;
  bench.StartSequences(listener, points);
  std::vector<long> samples;
  const std::size_t sentBefore = listener.Count();
  const std::size_t requestsBefore = bench.instant.Requests();
  for (int s = 0; s < seconds; ++s) {
    std::this_thread::sleep_for(1s);
    samples.push_back(ResidentKb(bench.pid));
  }
  const std::size_t reports = listener.Count() - sentBefore;
  const std::size_t requests = bench.instant.Requests() - requestsBefore;
  bench.StopEditor();
  const QuarterMeans memory = CompareQuarters(samples);
  const double first = memory.first, last = memory.last;
  const double growth = (last - first) / static_cast<double>(samples.front());
  std::printf("(d) memory over %d s of sequences on %zu boxes (%zu box requests, %zu value reports): start %ld kB, first quarter %.0f kB, "
              "last quarter %.0f kB, growth %.1f %% of the start (goal < 5 %%)\n",
              seconds, urls.size(), requests, reports, samples.front(), first, last, 100 * growth);
  return reports > 0 && growth < 0.05;
}

// Loopback ports that refuse every connection: bound, never listening, kept so that no
// other program takes them during the run.
class RefusingPorts {
 public:
  explicit RefusingPorts(int count) {
    for (int i = 0; i < count; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t len = sizeof addr;
      if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
          getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        continue;
      sockets_.push_back(fd);
      urls_.push_back("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/box");
    }
  }
  ~RefusingPorts() {
    for (int fd : sockets_) close(fd);
  }
  const std::vector<std::string>& Urls() const { return urls_; }

 private:
  std::vector<int> sockets_;
  std::vector<std::string> urls_;
};

// The process's open file descriptors; -1 when they cannot be listed.
long OpenFds(pid_t pid) {
  std::error_code ec;
  long count = 0;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
       it.increment(ec))
    ++count;
  return ec ? -1 : count;
}


// What one run of (e) measured.
struct BuildingRun {
  bool started = false;
  std::vector<long> residentKb;
  std::vector<long> fds;
  double cpuSeconds = 0;
  std::vector<double> writeMs;  // single writes to a live box; a lost one counts as the limit
  std::size_t outputLines = 0;
  std::map<std::string, std::size_t> failuresByBox;  // red lines naming each dead box
  std::size_t droppedLines = 0;           // requests refused because too many waited
  double stopMs = 0;                      // SIGTERM -> the process ended
  bool exitedCleanly = false;             // exit status 0
};

// The editor on a project of these installations, every one stepping the soak sequence,
// for `seconds`: memory and descriptors sampled every second, about a hundred single ACV
// writes to the live box `probe` spread over the run (the sequence never touches ACV).
BuildingRun RunBuilding(Bench& bench, const std::vector<std::string>& urls, const std::vector<std::string>& dead,
                        std::size_t probe, int seconds) {
  BuildingRun run;
  bench.WriteSoakSequence();
  bench.WriteProject(urls);
  const auto points = bench.PointsOf({LuventoTypeSequenceName, LuventoTypeStartSequence, LuventoTypeAcv});
  const GUID acv = points.at(LuventoTypeAcv)[probe];
  Listener listener(bench.broker.Port(), "bench-e", "luvento/" + bench.project.ToString36() + "/+/state");
  if (!(run.started = bench.StartEditor(listener, acv))) return run;
  bench.StartSequences(listener, points);
  const std::string acvState = bench.Topic(acv, "state");
  constexpr int kWrites = 100;
  constexpr auto kWriteLimit = 5s;
  const double cpuBefore = CpuSeconds(bench.pid);
  const auto start = Clock::now();
  for (int s = 0; s < seconds; ++s) {
    std::this_thread::sleep_until(start + std::chrono::seconds(s + 1));
    run.residentKb.push_back(ResidentKb(bench.pid));
    run.fds.push_back(OpenFds(bench.pid));
    // Half a second after the sample, clear of it; as many writes as keep ~100 spread evenly.
    std::this_thread::sleep_until(start + std::chrono::seconds(s + 1) + 500ms);
    while (static_cast<long>(run.writeMs.size()) < std::min<long>(kWrites, (s + 1L) * kWrites / seconds)) {
      const int value = 1 + static_cast<int>(run.writeMs.size() % 99);
      const std::size_t from = listener.Count();
      auto sent = Clock::now();
      listener.Publish(bench.Topic(acv, "set"), std::to_string(value));
      const bool echoed = listener.WaitFor(
          from, 1,
          [&](const std::string& t, const std::string& p) {
            const auto j = nlohmann::json::parse(p, nullptr, false);
            return t == acvState && j.value("status", 0) == 192 && j.value("value", -1.0) == value;
          },
          kWriteLimit);
      run.writeMs.push_back(echoed ? MsSince(sent) : std::chrono::duration<double, std::milli>(kWriteLimit).count());
    }
  }
  run.cpuSeconds = CpuSeconds(bench.pid) - cpuBefore;
  bench.StopEditor();
  run.stopMs = bench.lastStopMs;
  run.exitedCleanly = WIFEXITED(bench.lastExitStatus) && WEXITSTATUS(bench.lastExitStatus) == 0;

  std::ifstream out(bench.dir.Path() / "out.txt");
  for (const std::string& url : dead) run.failuresByBox[url] = 0;
  for (std::string line; std::getline(out, line);) {
    ++run.outputLines;
    if (line.find("request dropped") != std::string::npos) ++run.droppedLines;
    // "Luvento: [url]: <library text>"; a request line reads "Luvento: [url]: GET ...".
    const std::size_t open = line.find("Luvento: ["), close = line.find("]: ");
    if (open != 0 || close == std::string::npos || line.compare(close + 3, 4, "GET ") == 0) continue;
    auto box = run.failuresByBox.find(line.substr(10, close - 10));
    if (box != run.failuresByBox.end()) ++box->second;
  }
  return run;
}

// (e) The building beside its live boxes alone. Goals: memory growth < 5 % of the start,
// no more descriptors at rest in the last quarter than in the second (once every box has its
// connection; ten for chance), write median <= 2 x the peer's and none > 1 s,
// a red line for every dead box, trace files rotated within their bound.
bool Building(Bench& bench) {
  const char* configured = std::getenv("LUVENTO_BUILDING_SECONDS");
  const int seconds = std::max(8, configured ? std::atoi(configured) : 120);
  RefusingPorts refusing(100);
  std::vector<std::string> live, dead = refusing.Urls();
  for (int i = 0; i < 75; ++i) live.push_back(bench.instant.Url(1000 + i));
  for (int i = 0; i < 75; ++i) live.push_back(bench.boxes20.Url(1000 + i));
  for (int i = 0; i < 50; ++i) dead.push_back(bench.silent.Url(i));
  std::vector<std::string> building = live;
  building.insert(building.end(), dead.begin(), dead.end());

  const BuildingRun peer = RunBuilding(bench, live, {}, 0, seconds);
  const BuildingRun full = RunBuilding(bench, building, dead, 0, seconds);
  if (!peer.started || !full.started) {
    std::fprintf(stderr, "(e) the editor did not start\n");
    return false;
  }
  bool met = true;
  auto memory = [&](const char* name, const BuildingRun& r) {
    const QuarterMeans q = CompareQuarters(r.residentKb);
    const double growth = (q.last - q.first) / static_cast<double>(r.residentKb.front());
    std::printf("(e) %-8s memory: start %ld kB, first quarter %.0f kB, last quarter %.0f kB, growth %.1f %% (goal < 5 %%); "
                "every tenth of the run:",
                name, r.residentKb.front(), q.first, q.last, 100 * growth);
    for (std::size_t i = 1; i <= 10; ++i) std::printf(" %ld", r.residentKb[i * r.residentKb.size() / 10 - 1]);
    std::printf("\n");
    return growth < 0.05;
  };
  auto fds = [&](const char* name, const BuildingRun& r) {
    // A sample that falls on a step catches its connections in the making (the refusing
    // boxes' among them): the peak is shown, the resting level (the median) is compared.
    // The second quarter sets the level, once every box has its connection; a leak per request
    // would add hundreds.
    constexpr long kDescriptorSlack = 10;
    const long quarter = static_cast<long>(std::max<std::size_t>(1, r.fds.size() / 4));
    const std::vector<long> secondQuarter(r.fds.begin() + quarter, r.fds.begin() + 2 * quarter);
    const std::vector<long> lastQuarter(r.fds.end() - quarter, r.fds.end());
    auto median = [](std::vector<long> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    const long before = median(secondQuarter), after = median(lastQuarter);
    std::printf("(e) %-8s descriptors: start %ld, peak %ld, end %ld; median of the second quarter %ld, of the last %ld "
                "(goal: at most %ld more)\n",
                name, r.fds.front(), *std::max_element(r.fds.begin(), r.fds.end()), r.fds.back(), before, after,
                kDescriptorSlack);
    return after <= before + kDescriptorSlack;
  };
  met = memory("building", full) && met;
  memory("peer", peer);
  met = fds("building", full) && met;
  fds("peer", peer);
  std::printf("(e) CPU over %d s: building %.1f s (%.1f %% of a core), peer %.1f s (%.1f %%), ratio %.2f\n", seconds,
              full.cpuSeconds, 100 * full.cpuSeconds / seconds, peer.cpuSeconds, 100 * peer.cpuSeconds / seconds,
              full.cpuSeconds / std::max(peer.cpuSeconds, 0.01));
  const double fullMedian = Median(full.writeMs), peerMedian = Median(peer.writeMs);
  const double fullWorst = *std::max_element(full.writeMs.begin(), full.writeMs.end());
  const double peerWorst = *std::max_element(peer.writeMs.begin(), peer.writeMs.end());
  std::printf("(e) %zu single writes to a live box: building median %.2f ms, worst %.1f ms; peer median %.2f ms, worst "
              "%.1f ms; ratio of medians %.2f (goal <= 2, none > 1000 ms)\n",
              full.writeMs.size(), fullMedian, fullWorst, peerMedian, peerWorst, fullMedian / peerMedian);
  met = met && fullMedian <= 2 * peerMedian && fullWorst <= 1000;
  // Red lines of the refusing and of the silent boxes: how many, the fewest for one box, boxes named.
  auto told = [&](std::size_t from, std::size_t to) {
    std::size_t lines = 0, fewest = SIZE_MAX, named = 0;
    for (std::size_t i = from; i < to; ++i) {
      const std::size_t n = full.failuresByBox.at(dead[i]);
      lines += n;
      fewest = std::min(fewest, n);
      named += n > 0 ? 1 : 0;
    }
    std::printf(" %zu red lines, %zu of %zu boxes named, at least %zu lines each;", lines, named, to - from, fewest);
    return named == to - from;
  };
  std::printf("(e) the service's output: building %zu lines (%.0f a second), %zu dropped requests; refusing boxes:",
              full.outputLines, static_cast<double>(full.outputLines) / seconds, full.droppedLines);
  const bool refusingTold = told(0, refusing.Urls().size());
  std::printf(" silent boxes:");
  const bool silentTold = told(refusing.Urls().size(), dead.size());
  std::printf(" peer %zu lines (%.0f a second)\n", peer.outputLines, static_cast<double>(peer.outputLines) / seconds);
  met = met && refusingTold && silentTold;
  std::printf("(e) stop on SIGTERM: building %.0f ms (%s), peer %.0f ms (%s) (goal: clean, within 2000 ms)\n", full.stopMs,
              full.exitedCleanly ? "exit 0" : "FAILED", peer.stopMs, peer.exitedCleanly ? "exit 0" : "FAILED");
  met = met && full.exitedCleanly && full.stopMs <= 2000;
  // The trace files the service writes into, with the suite's lines: a bounded set, and
  // the lines caused from outside in a share of their own beside it.
  std::size_t traceFiles = 0, outsideFiles = 0;
  std::uintmax_t largest = 0, total = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(bench.suite.data.Path() / "Trace", ec)) {
    if (!entry.is_regular_file()) continue;
    ++(entry.path().filename().string().starts_with(CKelDbgApp::kOutsideBaseName) ? outsideFiles : traceFiles);
    largest = std::max(largest, entry.file_size());
    total += entry.file_size();
  }
  std::printf(
      "(e) trace: %zu files and %zu of lines from outside, largest %ju bytes, %ju bytes together (goal: at "
      "most 4 files and 2 from outside, of 100000 bytes)\n",
      traceFiles, outsideFiles, largest, total);
  met = met && traceFiles > 0 && traceFiles <= 4 && outsideFiles <= 2 && largest <= 100000;
  return met;
}

// (f) Writes as fast as one client can publish them (QoS 0, as a runaway script would),
// spread over nine boxes that answer at once; the editor's and the broker's memory sampled
// every 100 ms. The echoes go out slower than the writes come in, so the gateway's bounded
// buffer gives packets up and says so. Goals: the editor's peak in the second half of the
// flood within 2 MB of the first half's (its queues are bounded), a read answered within
// 5 s of the flood's end, a clean stop within 2 s.
bool Flood(Bench& bench, const std::vector<std::string>& instantUrls) {
  const char* secondsSetting = std::getenv("LUVENTO_FLOOD_SECONDS");
  const int seconds = secondsSetting ? std::max(2, std::atoi(secondsSetting)) : 20;
  std::vector<GUID> lightness = bench.WriteProject(instantUrls);
  Listener listener(bench.broker.Port(), "bench-f", "luvento/" + bench.project.ToString36() + "/+/state");
  if (!bench.StartEditor(listener, lightness[0])) {
    std::fprintf(stderr, "the editor did not start\n");
    return false;
  }
  const long editorStart = ResidentKb(bench.pid), brokerStart = ResidentKb(bench.broker.Pid());
  long firstHalfPeak = editorStart, secondHalfPeak = 0, brokerPeak = brokerStart;
  std::atomic<bool> flooding{true};
  std::atomic<long> published{0};
  std::thread flood([&] {
    mosquitto* client = mosquitto_new("bench-flood", true, nullptr);
    mosquitto_connect(client, "127.0.0.1", bench.broker.Port(), 30);
    mosquitto_loop_start(client);
    std::vector<std::string> topics;
    for (const GUID& point : lightness) topics.push_back(bench.Topic(point, "set"));
    for (long i = 0; flooding; ++i) {
      const std::string value = std::to_string(i % 101);
      const std::string& topic = topics[static_cast<std::size_t>(i) % topics.size()];
      if (mosquitto_publish(client, nullptr, topic.c_str(), static_cast<int>(value.size()), value.data(), 0, false) ==
          MOSQ_ERR_SUCCESS)
        ++published;
      // The client's own queue must not hold the flood: let it drain now and then.
      if (i % 1000 == 999) std::this_thread::sleep_for(1ms);
    }
    mosquitto_disconnect(client);
    mosquitto_loop_stop(client, true);
    mosquitto_destroy(client);
  });
  const auto begun = Clock::now(), half = begun + std::chrono::seconds(seconds) / 2;
  for (auto end = begun + std::chrono::seconds(seconds); Clock::now() < end;) {
    std::this_thread::sleep_for(100ms);
    long& peak = Clock::now() < half ? firstHalfPeak : secondHalfPeak;
    peak = std::max(peak, ResidentKb(bench.pid));
    brokerPeak = std::max(brokerPeak, ResidentKb(bench.broker.Pid()));
  }
  flooding = false;
  flood.join();
  const auto ended = Clock::now();
  double answeredMs = -1;
  for (auto end = ended + 30s; Clock::now() < end;) {
    const std::size_t from = listener.Count();
    listener.Publish(bench.Topic(lightness[0], "get"), "");
    if (listener.WaitFor(from, 1, [](const std::string&, const std::string& p) { return Status(p) == 20; }, 200ms)) {
      answeredMs = MsSince(ended);
      break;
    }
  }
  const long editorAfter = ResidentKb(bench.pid);
  bench.StopEditor();
  // What the service said about the flood: its MQTT lines, each kind once.
  std::ifstream out(bench.dir.Path() / "out.txt");
  std::map<std::string, int> said;
  for (std::string line; std::getline(out, line);)
    if (line.rfind("System: MQTT:", 0) == 0) ++said[line.substr(0, 100)];
  for (const auto& [line, count] : said) std::printf("(f) the service said %d x: %s\n", count, line.c_str());
  const bool clean = WIFEXITED(bench.lastExitStatus) && WEXITSTATUS(bench.lastExitStatus) == 0;
  std::printf("(f) flood of %ld writes in %d s (%.0f a second) on %zu boxes: editor %ld kB at the start, peak %ld kB "
              "in the first half, %ld kB in the second (goal: within 2048 kB), %ld kB after; broker %ld kB -> peak %ld kB\n",
              published.load(), seconds, static_cast<double>(published.load()) / seconds, lightness.size(), editorStart,
              firstHalfPeak, secondHalfPeak, editorAfter, brokerStart, brokerPeak);
  std::printf("(f) a read answered %.0f ms after the flood (goal: within 5000 ms); stop %.0f ms (%s, goal: within 2000 ms)\n",
              answeredMs, bench.lastStopMs, clean ? "exit 0" : "FAILED");
  return secondHalfPeak <= firstHalfPeak + 2048 && answeredMs >= 0 && answeredMs <= 5000 && clean &&
         bench.lastStopMs <= 2000;
}

// What one run of (g) measured, over its window (after the sequences have started).
struct CampusRun {
  bool started = false;
  std::size_t sequencesStarted = 0;  // "Sequence '...' started" lines
  std::size_t liveRequests = 0;      // requests the live boxes received in the window
  std::size_t liveFailures = 0;      // red lines naming a live box
  std::vector<double> cycleSeconds;  // a live box: from one first step to the next
  std::size_t firstSteps = 0;        // first steps the live boxes received
  std::vector<double> stepLateMs;    // a live box: a step's wait beyond its second
  double cpuSeconds = 0;
  std::vector<long> residentKb;  // every second of the window
  std::vector<std::string> mqttLines;
  std::vector<std::string> brokerDrops;  // the broker's notices of messages it dropped
  double stopMs = 0;
  bool exitedCleanly = false;
};

// The editor on a project of the given boxes of `hosts`, the soak sequence on every one,
// for `seconds` after all sequences have started.
CampusRun RunCampus(Bench& bench, LoopbackBoxHosts& hosts, const std::vector<int>& boxes, int seconds) {
  CampusRun run;
  std::vector<std::string> urls;
  for (int box : boxes) urls.push_back(hosts.Url(box));
  bench.WriteSoakSequence();
  bench.WriteProject(urls);
  const auto points = bench.PointsOf({LuventoTypeSequenceName, LuventoTypeStartSequence, LuventoTypeAcv});
  Listener listener(bench.broker.Port(), "bench-g", "luvento/" + bench.project.ToString36() + "/+/state");
  const std::size_t brokerLogBefore = bench.broker.Log().size();
  if (!(run.started = bench.StartEditor(listener, points.at(LuventoTypeAcv)[0]))) return run;
  bench.StartSequences(listener, points);
  // Every start said (or refused) before the window opens; bounded.
  const auto outPath = bench.dir.Path() / "out.txt";
  auto countStarted = [&] {
    std::ifstream out(outPath);
    std::size_t n = 0;
    for (std::string line; std::getline(out, line);) n += line.find("' started") != std::string::npos ? 1 : 0;
    return n;
  };
  for (auto end = Clock::now() + 120s; Clock::now() < end && countStarted() < boxes.size();)
    std::this_thread::sleep_for(500ms);
  listener.StopListening();
  std::this_thread::sleep_for(5s);  // the first cycles settle
  hosts.TakeArrivals();
  const double cpuBefore = CpuSeconds(bench.pid);
  const auto start = Clock::now();
  for (int s = 0; s < seconds; ++s) {
    std::this_thread::sleep_until(start + std::chrono::seconds(s + 1));
    run.residentKb.push_back(ResidentKb(bench.pid));
  }
  run.cpuSeconds = CpuSeconds(bench.pid) - cpuBefore;
  const auto arrivals = hosts.TakeArrivals();
  bench.StopEditor();
  run.stopMs = bench.lastStopMs;
  run.exitedCleanly = WIFEXITED(bench.lastExitStatus) && WEXITSTATUS(bench.lastExitStatus) == 0;

  std::map<std::string, bool> live;
  for (int box : boxes) live[hosts.Url(box)] = !hosts.IsSilent(box);
  for (int box : boxes) {
    if (hosts.IsSilent(box)) continue;
    const auto& got = arrivals[static_cast<std::size_t>(box)];
    run.liveRequests += got.size();
    const LoopbackBoxHosts::Arrival* lastFirst = nullptr;
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (i > 0) {
        const double gapMs = std::chrono::duration<double, std::milli>(got[i].at - got[i - 1].at).count();
        run.stepLateMs.push_back(gapMs - 1000);
      }
      if (got[i].kind != LoopbackBoxHosts::kRed100) continue;
      ++run.firstSteps;
      if (lastFirst) run.cycleSeconds.push_back(std::chrono::duration<double>(got[i].at - lastFirst->at).count());
      lastFirst = &got[i];
    }
  }
  std::ifstream out(outPath);
  for (std::string line; std::getline(out, line);) {
    if (line.find("' started") != std::string::npos) ++run.sequencesStarted;
    if (line.rfind("System: MQTT:", 0) == 0) run.mqttLines.push_back(line.substr(0, 160));
    // "Luvento: [url]: <library text>"; a request line reads "Luvento: [url]: GET ...".
    const std::size_t close = line.find("]: ");
    if (line.rfind("Luvento: [", 0) != 0 || close == std::string::npos || line.compare(close + 3, 4, "GET ") == 0)
      continue;
    auto box = live.find(line.substr(10, close - 10));
    if (box != live.end() && box->second) ++run.liveFailures;
  }
  // A request the broker dropped never reached the service: no line can say it.
  std::istringstream brokerLog(bench.broker.Log().substr(brokerLogBefore));
  for (std::string line; std::getline(brokerLog, line);)
    if (line.find("dropped") != std::string::npos) run.brokerDrops.push_back(line);
  return run;
}

// (g) A campus building in one service: 10,000 installations, each box a loopback host of
// its own, 500 of them accepting and never answering, the soak sequence (a step a second,
// three steps) on every one, every setting at its default, for LUVENTO_CAMPUS_SECONDS
// (default 60); beside the same run on the 9,500 live boxes alone and on 1,000 of them.
// Goals: every sequence started; no request to a live box fails; the cycle's 99th
// percentile at most 1.2 x its period (three steps of a second and a tick); the median
// step lateness of the live boxes at most 2 x that of the live boxes alone; CPU per request
// at most 1.5 x that of the 1,000; memory level over the last half of the run (the last
// quarter's floor within 5 % of the third's); a clean stop within 2 s.
// 1000 as "1,000", as the bench's lines write counts.
std::string WithThousands(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

bool Campus() {
  const char* configured = std::getenv("LUVENTO_CAMPUS_SECONDS");
  const int seconds = std::max(10, configured ? std::atoi(configured) : 60);
  const char* sized = std::getenv("LUVENTO_CAMPUS_BOXES");
  const int count = std::max(100, sized ? std::atoi(sized) : 10000);
  // A broker of its own (its defaults: a client that takes its messages slower than they
  // come loses what is queued beyond 1,000), project and boxes.
  Bench bench;
  LoopbackBoxHosts hosts(count, [](int i) { return i % 20 == 19; });
  std::vector<int> all, live, thousand;
  for (int i = 0; i < count; ++i) {
    all.push_back(i);
    if (hosts.IsSilent(i)) continue;
    live.push_back(i);
    if (static_cast<int>(thousand.size()) < count / 10) thousand.push_back(i);
  }
  const CampusRun full = RunCampus(bench, hosts, all, seconds);
  const CampusRun alone = RunCampus(bench, hosts, live, seconds);
  const CampusRun small = RunCampus(bench, hosts, thousand, seconds);
  if (!full.started || !alone.started || !small.started) {
    std::fprintf(stderr, "(g) the editor did not start\n");
    return false;
  }
  constexpr double kPeriod = 3 * 1.05;
  bool met = true;
  // A run that served far fewer requests than its sequences ask (a step a second on each
  // live box) gave states up: its cost per request and its lateness say nothing of the
  // service, and no goal relative to it is judged met.
  auto didTheWork = [&](const CampusRun& r, std::size_t liveBoxes) {
    return static_cast<double>(r.liveRequests) >= 0.9 * static_cast<double>(liveBoxes) * seconds;
  };
  auto report = [&](const std::string& name, const CampusRun& r, std::size_t boxes, std::size_t liveBoxes) {
    // Level: the floor of the last quarter against that of the quarter before. A leak
    // raises the floor; single samples and peaks fall on background saves of the project,
    // whose copy and text of 10,000 installations come and go (up to 130 MB here).
    const std::vector<long>& m = r.residentKb;
    auto floor = [&](std::size_t from, std::size_t to) {
      return from < to ? *std::min_element(m.begin() + static_cast<long>(from), m.begin() + static_cast<long>(to)) : 0L;
    };
    const long before = floor(m.size() / 2, m.size() * 3 / 4), last = floor(m.size() * 3 / 4, m.size());
    const double growth = before > 0 ? static_cast<double>(last - before) / static_cast<double>(before) : 0;
    // No cycle at all is the worst cycle, not a figure of 0: under overload a box's
    // waiting colour request is replaced by the next step's before it leaves, so a box
    // may never see two first steps.
    const double cycleP99 =
        r.cycleSeconds.empty() ? std::numeric_limits<double>::infinity() : Percentile(r.cycleSeconds, 0.99);
    std::printf(
        "(g) %-9s %5zu boxes: %zu of %zu sequences started; %zu live requests (%.0f a second, %.0f %% of those asked), "
        "%zu failed; "
        "cycle median %.2f s, p99 %.2f s (goal <= %.2f s; %zu cycles, %zu first steps received); step lateness median "
        "%.1f ms, p99 %.1f ms; CPU %.1f s, "
        "%.1f us a request; memory floor %ld kB in the third quarter -> %ld kB in the last (%+.1f %%); stop %.0f ms "
        "(%s)\n",
        name.c_str(), boxes, r.sequencesStarted, boxes, r.liveRequests, static_cast<double>(r.liveRequests) / seconds,
        100.0 * static_cast<double>(r.liveRequests) / std::max(1.0, static_cast<double>(liveBoxes) * seconds),
        r.liveFailures, Percentile(r.cycleSeconds, 0.5), cycleP99, 1.2 * kPeriod, r.cycleSeconds.size(), r.firstSteps,
        Percentile(r.stepLateMs, 0.5), Percentile(r.stepLateMs, 0.99), r.cpuSeconds,
        1e6 * r.cpuSeconds / std::max<double>(1, static_cast<double>(r.liveRequests)), before, last, 100 * growth,
        r.stopMs, r.exitedCleanly ? "exit 0" : "FAILED");
    for (const std::string& line : r.mqttLines) std::printf("(g)     said: %s\n", line.c_str());
    for (const std::string& line : r.brokerDrops) std::printf("(g)     the broker said: %s\n", line.c_str());
    return r.sequencesStarted >= boxes && r.liveFailures == 0 && cycleP99 <= 1.2 * kPeriod && growth < 0.05 &&
           r.exitedCleanly && r.stopMs <= 2000 && didTheWork(r, liveBoxes);
  };
  met = report("building", full, all.size(), live.size()) && met;
  met = report("live only", alone, live.size(), live.size()) && met;
  met = report(WithThousands(thousand.size()), small, thousand.size(), thousand.size()) && met;
  const double late = Percentile(full.stepLateMs, 0.5), lateAlone = Percentile(alone.stepLateMs, 0.5);
  auto perRequest = [](const CampusRun& r) {
    return r.cpuSeconds / std::max<double>(1, static_cast<double>(r.liveRequests));
  };
  const bool comparable =
      didTheWork(full, live.size()) && didTheWork(alone, live.size()) && didTheWork(small, thousand.size());
  std::printf(
      "(g) step lateness median: building %.1f ms, live boxes alone %.1f ms, ratio %.2f (goal <= 2); CPU a "
      "request: building / %s = %.2f (goal <= 1.5)%s\n",
      late, lateAlone, late / std::max(lateAlone, 1.0), WithThousands(thousand.size()).c_str(),
      perRequest(full) / perRequest(small),
      comparable ? "" : "; NOT judged: a run served under 90 % of the requests asked");
  met = met && comparable && late <= 2 * std::max(lateAlone, 1.0) && perRequest(full) <= 1.5 * perRequest(small);
  return met;
}

// (h) Fades: 200 boxes, each a loopback host of its own, red gliding from 0 to 100 over
// LUVENTO_FADE_SECONDS (default 10) on all of them at once through Home Assistant's
// transition: ten requests a second per box, 2,000 a second in all. Red = k is the fade's
// k-th slot, so each request's schedule is the fade's start plus k periods (the start
// told apart from the command's way through the broker). Goals: the 99th percentile
// of the lateness at most 50 ms, every fade's last request (red = 100) within 100 ms of
// its end. Beside it, the service's CPU per request for one-off writes of red to the same
// boxes at the same rate; the ratio is printed.
bool Fades() {
  const char* configured = std::getenv("LUVENTO_FADE_SECONDS");
  const int seconds = std::max(2, configured ? std::atoi(configured) : 10);
  constexpr int kBoxes = 200;
  constexpr double kPeriodMs = 100;  // FadeRate at its default
  Bench bench;
  bench.EnableHomeAssistant();
  LoopbackBoxHosts hosts(kBoxes, [](int) { return false; });
  std::vector<std::string> urls;
  for (int i = 0; i < kBoxes; ++i) urls.push_back(hosts.Url(i));
  bench.WriteProject(urls);
  const std::vector<GUID> red = bench.PointsOf({LuventoTypeRed}).at(LuventoTypeRed);
  const std::vector<GUID> installations = bench.InstallationsOf();
  Listener listener(bench.broker.Port(), "bench-h", "luvento/" + bench.project.ToString36() + "/+/state");
  if (!bench.StartEditor(listener, red[0])) {
    std::printf("(h) the service did not start\n");
    return false;
  }
  auto requestsIn = [](const std::vector<std::vector<LoopbackBoxHosts::Arrival>>& arrivals) {
    std::size_t n = 0;
    for (const auto& box : arrivals) n += box.size();
    return n;
  };

  // One-off writes: every box's red written ten times a second, each write a request.
  hosts.TakeArrivals();
  double cpuBefore = CpuSeconds(bench.pid);
  const auto oneOffStart = Clock::now();
  for (int round = 0; round < seconds * 10; ++round) {
    std::this_thread::sleep_until(oneOffStart + std::chrono::milliseconds(100 * round));
    const std::string value = round % 2 ? "100" : "50";
    for (const GUID& point : red) listener.Publish(bench.Topic(point, "set"), value);
  }
  std::this_thread::sleep_for(2s);
  const double oneOffCpu = CpuSeconds(bench.pid) - cpuBefore;
  const std::size_t oneOffRequests = requestsIn(hosts.TakeArrivals());

  // Every box back to dark, then the fades, all at once.
  for (const GUID& point : red) listener.Publish(bench.Topic(point, "set"), "0");
  std::this_thread::sleep_for(2s);
  hosts.TakeArrivals();
  const std::string command =
      R"({"state":"ON","color":{"r":255,"g":0,"b":0,"w":0},"transition":)" + std::to_string(seconds) + "}";
  std::vector<Clock::time_point> sentAt(kBoxes);
  cpuBefore = CpuSeconds(bench.pid);
  for (int i = 0; i < kBoxes; ++i) {
    sentAt[static_cast<std::size_t>(i)] = Clock::now();
    listener.Publish("luvento/" + bench.project.ToString36() + "/" +
                         installations[static_cast<std::size_t>(i)].ToString36() + "/light/set",
                     command);
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds) + 2s);
  const double fadeCpu = CpuSeconds(bench.pid) - cpuBefore;
  const auto arrivals = hosts.TakeArrivals();
  bench.StopEditor();

  // Each fade's schedule starts when the service took its command: estimated as the
  // earliest (arrival - k periods) of its requests, so that the broker's delivery and the
  // service's queue of 800 writes are shown apart ("taken") rather than as lateness.
  const double slots = seconds * 1000.0 / kPeriodMs;
  std::vector<double> lateMs, lastLateMs, takenMs;
  std::size_t fadeRequests = 0, reached = 0;
  for (int i = 0; i < kBoxes; ++i) {
    const auto& box = arrivals[static_cast<std::size_t>(i)];
    auto slotOf = [&](const LoopbackBoxHosts::Arrival& a) { return std::ceil(a.red * slots / 100.0 - 1e-9); };
    auto msOf = [&](const LoopbackBoxHosts::Arrival& a) {
      return std::chrono::duration<double, std::milli>(a.at - sentAt[static_cast<std::size_t>(i)]).count();
    };
    double origin = 1e18;
    for (const LoopbackBoxHosts::Arrival& a : box)
      if (a.red >= 1) origin = std::min(origin, msOf(a) - slotOf(a) * kPeriodMs);
    if (origin < 1e18) takenMs.push_back(origin);
    bool done = false;
    for (const LoopbackBoxHosts::Arrival& a : box) {
      if (a.red < 1) continue;
      ++fadeRequests;
      lateMs.push_back(msOf(a) - origin - slotOf(a) * kPeriodMs);
      if (a.red == 100 && !done) {
        done = true;
        lastLateMs.push_back(msOf(a) - origin - seconds * 1000.0);
      }
    }
    reached += done ? 1 : 0;
  }
  const double p99 = Percentile(lateMs, 0.99);
  const double lastMax = lastLateMs.empty() ? 1e9 : *std::max_element(lastLateMs.begin(), lastLateMs.end());
  const double lastMin = lastLateMs.empty() ? 0 : *std::min_element(lastLateMs.begin(), lastLateMs.end());
  const double fadeUs = fadeRequests ? fadeCpu * 1e6 / static_cast<double>(fadeRequests) : 0;
  const double oneOffUs = oneOffRequests ? oneOffCpu * 1e6 / static_cast<double>(oneOffRequests) : 0;
  std::printf("(h) %d fades of %d s at once: %zu requests (%.0f a second), %zu of %d fades reached red 100\n", kBoxes,
              seconds, fadeRequests, static_cast<double>(fadeRequests) / seconds, reached, kBoxes);
  std::printf(
      "(h) lateness against the schedule: median %.1f ms, 99th percentile %.1f ms (goal <= 50 ms), max %.1f ms\n",
      Percentile(lateMs, 0.5), p99, lateMs.empty() ? 0.0 : *std::max_element(lateMs.begin(), lateMs.end()));
  std::printf("(h) the last request after the fade's end: %.1f ms to %.1f ms (goal: within 100 ms)\n", lastMin,
              lastMax);
  std::printf("(h) from the command's publish to the fade's start: median %.1f ms, max %.1f ms\n",
              Percentile(takenMs, 0.5), takenMs.empty() ? 0.0 : *std::max_element(takenMs.begin(), takenMs.end()));
  std::printf(
      "(h) service CPU per request: fades %.1f us (%zu requests, %.2f s), one-off writes %.1f us (%zu requests, "
      "%.2f s); ratio fade / one-off %.2f\n",
      fadeUs, fadeRequests, fadeCpu, oneOffUs, oneOffRequests, oneOffCpu, oneOffUs > 0 ? fadeUs / oneOffUs : 0.0);
  return reached == static_cast<std::size_t>(kBoxes) && p99 <= 50 && lastMax <= 100;
}

// (i) One size of the many slow fades: the loop thread's and the service's CPU per request.
struct ManyFadesFigures {
  std::size_t requests = 0;
  double loopUs = 0, serviceUs = 0;
  bool started = false;
};

ManyFadesFigures ManyFadesOf(int installations, int seconds) {
  ManyFadesFigures figures;
  // Ten thousand commands at once: more than Mosquitto queues for a client by default.
  Bench bench("max_queued_messages 0\n");
  bench.EnableHomeAssistant();
  LoopbackBoxHosts hosts(installations, [](int) { return false; });
  std::vector<std::string> urls;
  for (int i = 0; i < installations; ++i) urls.push_back(hosts.Url(i));
  const std::vector<GUID> lightness = bench.WriteProject(urls);
  const std::vector<GUID> lights = bench.InstallationsOf();
  Listener listener(bench.broker.Port(), "bench-i", "luvento/" + bench.project.ToString36() + "/+/state");
  if (!bench.StartEditor(listener, lightness[0])) {
    std::printf("(i) the service did not start with %d installations\n", installations);
    return figures;
  }
  figures.started = true;
  // Every light's red gliding from 0 (the new project's value) to 100 over ten minutes: a
  // request every six seconds per box (the colour channels glide linearly); the light
  // comes on as it does so.
  const std::string command = R"({"state":"ON","color":{"r":255,"g":0,"b":0,"w":0},"transition":600})";
  for (const GUID& light : lights)
    listener.Publish("luvento/" + bench.project.ToString36() + "/" + light.ToString36() + "/light/set", command);
  // Every fade under way (its first request arrived), bounded; then the window.
  hosts.TakeArrivals();
  std::vector<bool> fading(static_cast<std::size_t>(installations), false);
  std::size_t started = 0;
  for (auto end = Clock::now() + 120s; Clock::now() < end && started < fading.size();) {
    std::this_thread::sleep_for(1s);
    const auto arrivals = hosts.TakeArrivals();
    for (std::size_t box = 0; box < arrivals.size(); ++box)
      for (const LoopbackBoxHosts::Arrival& a : arrivals[box])
        if (a.red >= 1 && !fading[box]) {
          fading[box] = true;
          ++started;
        }
  }
  std::printf("(i) %zu of %d fades under way\n", started, installations);
  const double loopBefore = CpuSeconds(bench.pid, bench.pid), serviceBefore = CpuSeconds(bench.pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double loopCpu = CpuSeconds(bench.pid, bench.pid) - loopBefore;
  const double serviceCpu = CpuSeconds(bench.pid) - serviceBefore;
  for (const auto& box : hosts.TakeArrivals()) figures.requests += box.size();
  bench.StopEditor();
  if (figures.requests > 0) {
    figures.loopUs = loopCpu * 1e6 / static_cast<double>(figures.requests);
    figures.serviceUs = serviceCpu * 1e6 / static_cast<double>(figures.requests);
  }
  std::printf(
      "(i) %d installations fading: %zu requests in %d s (%.0f a second); loop thread %.1f us a request "
      "(%.2f s), service %.1f us a request (%.2f s)\n",
      installations, figures.requests, seconds, static_cast<double>(figures.requests) / seconds, figures.loopUs,
      loopCpu, figures.serviceUs, serviceCpu);
  return figures;
}

bool ManyFades() {
  const char* configured = std::getenv("LUVENTO_MANY_FADES_SECONDS");
  const int seconds = std::max(10, configured ? std::atoi(configured) : 60);
  const ManyFadesFigures small = ManyFadesOf(1000, seconds);
  const ManyFadesFigures large = ManyFadesOf(10000, seconds);
  // About 100 requests per installation in ten minutes: a run that sent far fewer did not
  // do the work asked, and its ratio says nothing.
  const auto didTheWork = [&](const ManyFadesFigures& f, int installations) {
    return f.started && static_cast<double>(f.requests) >= 0.8 * installations * seconds / 6.0;
  };
  if (!didTheWork(small, 1000) || !didTheWork(large, 10000)) {
    std::printf("(i) MISSED: a run sent too few requests to be compared (%zu and %zu)\n", small.requests,
                large.requests);
    return false;
  }
  const double ratio = large.loopUs / small.loopUs;
  const bool met = ratio <= 1.5;
  std::printf("(i) loop thread CPU a request, 10,000 / 1,000: %.2f (goal <= 1.5): %s; service %.2f\n", ratio,
              met ? "met" : "MISSED", large.serviceUs / small.serviceUs);
  return met;
}

bool MeasureTraffic(Bench& bench, const std::vector<std::string>& instantUrls);

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  mosquitto_lib_init();
  Bench bench;
  bool met = true;
  std::vector<std::string> instantUrls;
  for (int i = 0; i < 9; ++i) instantUrls.push_back(bench.instant.Url(i));
  // LUVENTO_SOAK_ONLY=1: only the long memory run (d).
  // LUVENTO_BUILDING_ONLY=1: only the building (e).
  // LUVENTO_FLOOD_ONLY=1: only the flood (f).
  // LUVENTO_CAMPUS_ONLY=1: only the campus (g); LUVENTO_CAMPUS=1 adds it to the others.
  // LUVENTO_FADE_ONLY=1: only the fades (h).
  if (std::getenv("LUVENTO_FADE_ONLY"))
    met = Fades();
  else if (std::getenv("LUVENTO_MANY_FADES_ONLY"))
    met = ManyFades();
  else if (std::getenv("LUVENTO_CAMPUS_ONLY"))
    met = Campus();
  else if (std::getenv("LUVENTO_SOAK_ONLY"))
    met = SoakMemory(bench, instantUrls);
  else if (std::getenv("LUVENTO_BUILDING_ONLY"))
    met = Building(bench);
  else if (std::getenv("LUVENTO_FLOOD_ONLY"))
    met = Flood(bench, instantUrls);
  else {
    // Every phase runs, also after one missed its goal.
    met = MeasureTraffic(bench, instantUrls);
    met = SoakMemory(bench, instantUrls) && met;
    met = Building(bench) && met;
    met = Flood(bench, instantUrls) && met;
    met = Fades() && met;
    if (std::getenv("LUVENTO_CAMPUS")) met = Campus() && met;
    if (std::getenv("LUVENTO_CAMPUS")) met = ManyFades() && met;
  }
  std::printf("%s\n", met ? "all goals met" : "a goal was MISSED");
  mosquitto_lib_cleanup();
  curl_global_cleanup();
  return met ? 0 : 1;
}

namespace {

// (a), (b) and (c); true when their goals are met.
bool MeasureTraffic(Bench& bench, const std::vector<std::string>& instantUrls) {
  bool met = true;

  // (a) one write to every box at once.
  for (int boxes : {100, 1000}) {
    std::vector<std::string> urls;
    for (int i = 0; i < boxes; ++i) urls.push_back(bench.boxes20.Url(i));
    std::vector<GUID> lightness = bench.WriteProject(urls);
    Listener listener(bench.broker.Port(), "bench-a", "luvento/" + bench.project.ToString36() + "/+/state");
    if (!bench.StartEditor(listener, lightness[0])) {
      std::fprintf(stderr, "the editor did not start\n");
      return 1;
    }
    std::vector<double> ours, floor, boundFloor;
    for (int round = 0; round < 3; ++round) {
      const std::size_t from = listener.Count();
      auto start = Clock::now();
      for (const GUID& point : lightness) listener.Publish(bench.Topic(point, "set"), std::to_string(10 + round));
      bool all = listener.WaitFor(from, lightness.size(), [](const std::string&, const std::string& p) { return Status(p) == 192; });
      ours.push_back(MsSince(start));
      if (!all) std::fprintf(stderr, "not every write was echoed\n");
      floor.push_back(MultiFloorMs(urls));
      boundFloor.push_back(MultiFloorMs(urls, CLuventoBoxSettings::kDefaultMaxBoxConnections));
    }
    bench.StopEditor();
    const double o = Median(ours), f = Median(floor), b = Median(boundFloor);
    // The editor holds at most MaxBoxConnections (256) connections: beyond that the
    // requests go in waves, as the bounded floor shows.
    std::printf("(a) %4d boxes answering in 20 ms: editor %.1f ms (publish -> last echo)   curl multi floor %.1f ms   "
                "ratio %.2f (goal <= 1.5)   floor with the editor's %ld-connection bound %.1f ms, ratio %.2f\n",
                boxes, o, f, o / f, CLuventoBoxSettings::kDefaultMaxBoxConnections, b, o / b);
    met = met && o <= 1.5 * f;
  }

  // (b) reads while one box never answers, and (c) single writes to a box that answers at once.
  std::vector<std::string> urls = instantUrls;
  urls.push_back(bench.silent.Url());
  std::vector<GUID> lightness = bench.WriteProject(urls);
  Listener listener(bench.broker.Port(), "bench-b", "luvento/" + bench.project.ToString36() + "/+/state");
  if (!bench.StartEditor(listener, lightness[0])) return 1;
  auto readWaits = [&](int reads) {
    std::vector<double> ms;
    for (int i = 0; i < reads; ++i) {
      const std::size_t from = listener.Count();
      auto start = Clock::now();
      listener.Publish(bench.Topic(lightness[1], "get"), "");
      listener.WaitFor(from, 1, [](const std::string&, const std::string& p) { return Status(p) == 20; });
      ms.push_back(MsSince(start));
    }
    return *std::max_element(ms.begin(), ms.end());
  };
  const double idle = readWaits(100);
  listener.Publish(bench.Topic(lightness[9], "set"), "50");  // stays in flight at the silent box
  bench.silent.WaitForRequests(1);
  const double withSilent = readWaits(100);
  std::printf("(b) longest read wait: idle %.2f ms   while a box never answers %.2f ms   ratio %.2f (goal <= 2)\n", idle,
              withSilent, withSilent / idle);
  met = met && withSilent <= 2 * idle;

  std::vector<double> writes;
  for (int i = 0; i < 300; ++i) {
    const std::size_t from = listener.Count();
    const std::string topic = bench.Topic(lightness[1], "state");
    auto start = Clock::now();
    listener.Publish(bench.Topic(lightness[1], "set"), std::to_string(i % 101));
    listener.WaitFor(from, 1, [&](const std::string& t, const std::string& p) { return t == topic && Status(p) == 192; });
    writes.push_back(MsSince(start));
  }
  bench.StopEditor();
  std::vector<double> plain;
  {
    Listener own(bench.broker.Port(), "bench-plain", "bench/round-trip");
    for (int i = 0; i < 300; ++i) {
      const std::size_t from = own.Count();
      auto start = Clock::now();
      own.Publish("bench/round-trip", "x");
      own.WaitFor(from, 1, [](const std::string&, const std::string&) { return true; });
      plain.push_back(MsSince(start));
    }
  }
  const double w = Median(writes), p = Median(plain);
  std::printf("(c) write -> state median %.3f ms   plain broker round trip %.3f ms   bound 2 x + 2 ms = %.3f ms   ratio %.2f\n",
              w, p, 2 * p + 2, w / p);
  met = met && w <= 2 * p + 2;
  return met;
}

}  // namespace
