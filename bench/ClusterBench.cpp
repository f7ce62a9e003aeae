// Many buildings, measured in one run: LUVENTO_CLUSTER_SERVICES real headless services
// (default 10, one project each) with LUVENTO_CLUSTER_BOXES loopback boxes each (default
// 500), Home Assistant discovery on, first against one Eclipse Mosquitto, then against a
// three-node NATS cluster (MQTT over JetStream), both as users run them:
//  - write -> state: single writes, one at a time, each to another box, published by a
//    client of the broker until the echo's state arrives; median and 99th percentile;
//  - discovery: a fresh subscriber until it holds every light's retained config
//    (goal: within 5 s);
//  - on the cluster, the node the services are connected to is killed while a client of
//    another node publishes a write to a box of its own every few milliseconds: the time
//    until every light's availability and every project's connection have been published
//    again (goal: at most 30 s), and the writes the cluster acknowledged whose box never
//    received them (goal: 0).
// Run by hand:  cmake --build --preset ci --target cluster_bench KelLuventoEditor
//               ./build/ci/bench/cluster_bench   (LUVENTO_CLUSTER_SERVICES=2 LUVENTO_CLUSTER_BOXES=100 for a short run)
#include <mosquitto.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BenchFigures.h"
#include "DocTestSupport.h"
#include "EditorProcess.h"
#include "LoopbackBoxHosts.h"
#include "MosquittoBroker.h"
#include "NatsCluster.h"
#include "ReadFile.h"
#include "RecordingBoxHost.h"
#include "TempDir.h"

namespace {

using bench_figures::Percentile;

using namespace testing_support;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// A libmosquitto client that notes, per topic, the last payload and when it came, and
// which of its QoS 1 publications the broker acknowledged.
class Client {
 public:
  Client(int port, const std::string& id, std::vector<std::string> filters) : filters_(std::move(filters)) {
    client_ = mosquitto_new(id.c_str(), true, this);
    mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_max_inflight_messages_set(client_, 0);
    mosquitto_connect_callback_set(client_, [](mosquitto* c, void* self, int rc) {
      if (rc != 0) return;
      // QoS 0, as a dashboard subscribes: a burst of thousands of retained messages would
      // overrun the broker's queue of QoS 1 messages for one client (1,000 by default).
      for (const std::string& f : static_cast<Client*>(self)->filters_) mosquitto_subscribe(c, nullptr, f.c_str(), 0);
    });
    mosquitto_subscribe_callback_set(
        client_, [](mosquitto*, void* self, int, int, const int*) { ++static_cast<Client*>(self)->subscribed_; });
    mosquitto_publish_callback_set(client_, [](mosquitto*, void* self, int mid) {
      auto* me = static_cast<Client*>(self);
      std::lock_guard lock(me->mutex_);
      me->acknowledged_.insert(mid);
    });
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* me = static_cast<Client*>(self);
      const auto now = Clock::now();
      std::lock_guard lock(me->mutex_);
      auto& seen = me->seen_[m->topic];
      seen.payload.assign(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen));
      seen.at = now;
      me->arrived_.notify_all();
    });
    mosquitto_connect_async(client_, "127.0.0.1", port, 30);
    mosquitto_loop_start(client_);
    for (auto end = Clock::now() + 30s; subscribed_ < filters_.size() && Clock::now() < end;)
      std::this_thread::sleep_for(2ms);  // waiting for the broker, not timing anything
    if (subscribed_ < filters_.size()) {
      Close();
      throw std::runtime_error("the bench's client " + id + " is not subscribed on port " + std::to_string(port) +
                               " after 30 s");
    }
  }
  ~Client() { Close(); }
  // The message id, or -1.
  int Publish(const std::string& topic, const std::string& payload) {
    int mid = -1;
    if (mosquitto_publish(client_, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, false) !=
        MOSQ_ERR_SUCCESS)
      return -1;
    return mid;
  }
  bool Acknowledged(int mid) {
    std::lock_guard lock(mutex_);
    return acknowledged_.count(mid) > 0;
  }
  // Waits until the test holds for what has come; false on time-out.
  template <typename Test>
  bool WaitFor(Test test, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return test(seen_); });
  }
  struct Seen {
    std::string payload;
    Clock::time_point at;
  };
  using SeenMap = std::unordered_map<std::string, Seen>;

 private:
  void Close() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
  }

  mosquitto* client_;
  std::vector<std::string> filters_;
  std::atomic<std::size_t> subscribed_{0};
  std::mutex mutex_;
  std::condition_variable arrived_;
  SeenMap seen_;
  std::unordered_set<int> acknowledged_;
};

struct Service {
  GUID project;
  std::vector<GUID> lightness;  // by installation
  std::vector<GUID> installations;
  std::vector<int> boxes;  // the box host of each installation
  std::unique_ptr<testing_support::EditorProcess> process;
};

struct Figures {
  bool nodeKilled = false;
  double startMs = 0;
  std::vector<double> writeMs;
  std::vector<double> floorMs;  // a message through the same broker back to its sender
  double discoveryMs = -1;  // -1: not all arrived
  double availabilityMs = -1;
  int acknowledgedWrites = 0;
  int lostWrites = 0;
  struct LostWrite {
    int box;
    double msAfterKill;              // when it was sent
    std::vector<std::string> said;  // the service's lines about its box, and its System lines
  };
  std::vector<LostWrite> lost;
  double stopMs = 0;
};

// The services of one run: projects on a shared data folder, each a headless editor.
class Campus {
 public:
  Campus(LoopbackBoxHosts& hosts, int services, int boxesEach, const std::string& brokerHosts) {
    std::filesystem::create_directories(dir.Path() / "tmp");
    std::filesystem::create_directories(dir.Path() / "app" / "LuventoEditor" / "Sequences");
    dir.Write("machine.reg", "[Software\\Morvanti\\KelC\\KelStation\\Paths]\n\"Data\"=\"" + suite.data.Str() +
                                 "\"\n[Software\\Morvanti\\KelC\\Paths]\n\"Temp\"=\"" + (dir.Path() / "tmp").string() +
                                 "\"\n\"App\"=\"" + (dir.Path() / "app").string() +
                                 "\"\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\MQTT]\n\"Enabled\"=dword:00000001\n"
                                 "\"Host\"=\"" +
                                 brokerHosts + "\"\n\"HomeAssistantDiscovery\"=dword:00000001\n");
    for (int s = 0; s < services; ++s) {
      Service service;
      service.project = suite.CreateProject("Building " + std::to_string(s));
      CKelLuventoEditorDoc doc(host, host);
      doc.SetApplication(&suite.app);
      doc.OpenProjectAtStart(service.project);
      for (int b = 0; b < boxesEach; ++b) {
        const int box = s * boxesEach + b;
        CLuventoInstallation& inst = *doc.GetInstallations().AddNew();
        inst.SetUrl(hosts.Url(box));
        service.lightness.push_back(inst.GetDataPointByType(LuventoTypeLightness)->GetGid());
        service.installations.push_back(inst.GetGid());
        service.boxes.push_back(box);
      }
      doc.SetConnectAtStart(true);
      doc.CloseDocument();
      services_.push_back(std::move(service));
    }
  }
  ~Campus() { Stop(); }

  std::vector<Service>& Services() { return services_; }
  static std::string Topic(const Service& s, const GUID& point, const char* action) {
    return "luvento/" + s.project.ToString36() + "/" + point.ToString36() + "/" + action;
  }

  void Start() {
    for (std::size_t i = 0; i < services_.size(); ++i) {
      Service& s = services_[i];
      s.process = std::make_unique<testing_support::EditorProcess>(
          HEADLESS_EDITOR, std::vector<std::string>{"--headless", "/LuventoEdit", s.project.ToRegistryString()},
          std::vector<std::string>{"KELC_USER_REG=" + (dir.Path() / "user.reg").string(),
                                   "KELC_MACHINE_REG=" + (dir.Path() / "machine.reg").string()},
          dir.Path() / ("out" + std::to_string(i) + ".txt"), dir.Path() / ("err" + std::to_string(i) + ".txt"));
    }
  }
  // SIGTERM to all; the longest time until one ended.
  double Stop() {
    const auto asked = Clock::now();
    for (Service& s : services_)
      if (s.process) s.process->Signal(SIGTERM);
    for (Service& s : services_)
      if (s.process) {
        s.process->WaitExit(std::chrono::seconds(60));
        s.process.reset();
      }
    return MsBetween(asked, Clock::now());
  }
  std::string Output(std::size_t service) const {
    return ReadFile(dir.Path() / ("out" + std::to_string(service) + ".txt"));
  }

 private:
  TempDir dir;
  SuiteRig suite{SystemClock::Instance()};
  RecordingBoxHost host;
  std::vector<Service> services_;
};

bool IsEcho(const std::string& payload, int value) {
  const auto j = nlohmann::json::parse(payload, nullptr, false);
  return j.is_object() && j.value("status", 0) == 192 && j.value("value", -1.0) == value;
}

// Every installation's availability "online" and every project's connection 1, each
// arrived after `since`.
bool AllAnnouncedSince(const Client::SeenMap& seen, std::vector<Service>& services, Clock::time_point since,
                       Clock::time_point* last) {
  Clock::time_point latest = since;
  for (const Service& s : services) {
    const std::string base = "luvento/" + s.project.ToString36() + "/";
    auto c = seen.find(base + "connection");
    if (c == seen.end() || c->second.at < since ||
        nlohmann::json::parse(c->second.payload, nullptr, false).value("state", 0) != 1)
      return false;
    latest = std::max(latest, c->second.at);
    for (const GUID& inst : s.installations) {
      auto a = seen.find(base + inst.ToString36() + "/availability");
      if (a == seen.end() || a->second.at < since || a->second.payload != "online") return false;
      latest = std::max(latest, a->second.at);
    }
  }
  if (last) *last = latest;
  return true;
}

// One run against the brokers at `ports` (the first is where the services connect);
// `kill` (the cluster) kills the first during the write stream.
Figures Run(const char* name, LoopbackBoxHosts& hosts, int services, int boxesEach, const std::vector<int>& ports,
            const std::function<void()>& kill) {
  Figures f;
  std::string brokerHosts;
  for (int p : ports) brokerHosts += (brokerHosts.empty() ? "" : ",") + std::string("127.0.0.1:") + std::to_string(p);
  Campus campus(hosts, services, boxesEach, brokerHosts);
  std::vector<Service>& all = campus.Services();
  const int watchPort = ports.back();
  Client watcher(watchPort, std::string(name) + "-watcher", {"luvento/+/connection", "luvento/+/+/availability"});
  const auto started = Clock::now();
  campus.Start();
  if (!watcher.WaitFor([&](const Client::SeenMap& seen) { return AllAnnouncedSince(seen, all, started, nullptr); },
                       300s)) {
    std::printf("%s: the services did not all come up within 300 s\n%s\n", name, campus.Output(0).c_str());
    return f;
  }
  f.startMs = MsBetween(started, Clock::now());

  // Discovery: a newcomer until it holds every light's config.
  const std::size_t lights = static_cast<std::size_t>(services) * static_cast<std::size_t>(boxesEach);
  {
    const auto asked = Clock::now();
    Client fresh(watchPort, std::string(name) + "-fresh", {"homeassistant/light/+/config"});
    if (fresh.WaitFor([&](const Client::SeenMap& seen) { return seen.size() >= lights; }, 60s))
      f.discoveryMs = MsBetween(asked, Clock::now());
  }

  // write -> state, one at a time, each to another box.
  Client writer(ports.size() > 1 ? ports[1] : ports[0], std::string(name) + "-writer",
                {"luvento/+/+/state", "bench/floor/+"});
  const int writes = std::min<int>(EnvNumber("LUVENTO_CLUSTER_WRITES", 300), static_cast<int>(lights));
  for (int w = 0; w < writes; ++w) {
    const Service& s = all[static_cast<std::size_t>(w) % all.size()];
    const std::size_t box = (static_cast<std::size_t>(w) / all.size()) % s.lightness.size();
    const std::string state = Campus::Topic(s, s.lightness[box], "state");
    const int value = 1 + w % 99;
    const auto sent = Clock::now();
    writer.Publish(Campus::Topic(s, s.lightness[box], "set"), std::to_string(value));
    if (writer.WaitFor(
            [&](const Client::SeenMap& seen) {
              auto it = seen.find(state);
              return it != seen.end() && it->second.at >= sent && IsEcho(it->second.payload, value);
            },
            10s))
      f.writeMs.push_back(MsBetween(sent, Clock::now()));
  }

  // The floor, in the same run: a message through the same broker node back to its sender.
  for (int w = 0; w < writes; ++w) {
    const std::string topic = "bench/floor/" + std::to_string(w % 50);
    const std::string payload = std::to_string(w);
    const auto sent = Clock::now();
    writer.Publish(topic, payload);
    if (writer.WaitFor(
            [&](const Client::SeenMap& seen) {
              auto it = seen.find(topic);
              return it != seen.end() && it->second.at >= sent && it->second.payload == payload;
            },
            10s))
      f.floorMs.push_back(MsBetween(sent, Clock::now()));
  }

  if (kill) {
    f.nodeKilled = true;
    // A stream of writes, each to a box of its own, through a node that stays, while the
    // services' node dies.
    hosts.TakeArrivals();
    struct Write {
      int box;
      int mid;
      Clock::time_point sent;
    };
    std::vector<Write> stream;
    const auto streamStart = Clock::now();
    Clock::time_point killedAt;
    bool killed = false;
    for (std::size_t i = 0; i < lights && Clock::now() - streamStart < 8s; ++i) {
      const Service& s = all[i % all.size()];
      const std::size_t box = (i / all.size()) % s.lightness.size();
      if (!killed && Clock::now() - streamStart >= 1s) {
        kill();
        killedAt = Clock::now();
        killed = true;
      }
      // Taken before publishing: the box may have the request before Publish returns.
      const auto sent = Clock::now();
      const int mid = writer.Publish(Campus::Topic(s, s.lightness[box], "set"), "77");
      stream.push_back({s.boxes[box], mid, sent});
      std::this_thread::sleep_for(5ms);  // the stream's pace
    }
    if (!killed) {
      kill();
      killedAt = Clock::now();
    }
    Clock::time_point last;
    if (watcher.WaitFor([&](const Client::SeenMap& seen) { return AllAnnouncedSince(seen, all, killedAt, &last); },
                        60s))
      f.availabilityMs = MsBetween(killedAt, last);
    // Every acknowledged write's box had a lightness request after it was sent.
    const auto waitUntil = Clock::now() + 30s;
    std::vector<std::vector<LoopbackBoxHosts::Arrival>> kept;
    for (;;) {
      std::vector<std::vector<LoopbackBoxHosts::Arrival>> arrivals = hosts.TakeArrivals();
      if (kept.size() < arrivals.size()) kept.resize(arrivals.size());
      for (std::size_t b = 0; b < arrivals.size(); ++b)
        kept[b].insert(kept[b].end(), arrivals[b].begin(), arrivals[b].end());
      f.acknowledgedWrites = 0;
      f.lostWrites = 0;
      f.lost.clear();
      for (const Write& w : stream) {
        if (w.mid < 0 || !writer.Acknowledged(w.mid)) continue;
        ++f.acknowledgedWrites;
        const auto& got = kept[static_cast<std::size_t>(w.box)];
        const bool arrived = std::any_of(got.begin(), got.end(), [&](const LoopbackBoxHosts::Arrival& a) {
          return a.kind == LoopbackBoxHosts::kLightness && a.at >= w.sent;
        });
        if (arrived) continue;
        ++f.lostWrites;
        f.lost.push_back({w.box, MsBetween(killedAt, w.sent), {}});
      }
      if (f.lostWrites == 0 || Clock::now() >= waitUntil) break;
      std::this_thread::sleep_for(200ms);  // waiting for the boxes, not timing anything
    }
  }
  f.stopMs = campus.Stop();
  for (Figures::LostWrite& write : f.lost) {
    std::istringstream out(campus.Output(static_cast<std::size_t>(write.box / boxesEach)));
    for (std::string line; std::getline(out, line);)
      if (line.find(hosts.Url(write.box)) != std::string::npos || line.rfind("System:", 0) == 0)
        write.said.push_back(line.substr(0, 200));
  }
  return f;
}

void Print(const char* name, const Figures& f, int lights) {
  std::printf(
      "%-10s start %.0f ms; write->state median %.1f ms, p99 %.1f ms (%zu writes), floor (a message through the broker "
      "back to its sender) median %.1f ms, p99 %.1f ms, ratio of medians %.1f; discovery of %d lights: %s\n",
      name, f.startMs, Percentile(f.writeMs, 0.5), Percentile(f.writeMs, 0.99), f.writeMs.size(),
      Percentile(f.floorMs, 0.5), Percentile(f.floorMs, 0.99),
      Percentile(f.writeMs, 0.5) / std::max(0.001, Percentile(f.floorMs, 0.5)), lights,
      f.discoveryMs < 0 ? "incomplete after 60 s" : (std::to_string(static_cast<int>(f.discoveryMs)) + " ms").c_str());
  if (f.nodeKilled)
    std::printf(
        "%-10s node killed: every availability right again after %s; %d of %d acknowledged writes lost\n", name,
        f.availabilityMs < 0 ? "more than 60 s" : (std::to_string(static_cast<int>(f.availabilityMs)) + " ms").c_str(),
        f.lostWrites, f.acknowledgedWrites);
  for (const Figures::LostWrite& write : f.lost) {
    std::printf("%-10s   lost: box %d, sent %.0f ms after the kill; its service said:\n", name, write.box,
                write.msAfterKill);
    for (const std::string& line : write.said) std::printf("%-10s     %s\n", name, line.c_str());
  }
  std::printf("%-10s stop of every service: %.0f ms\n", name, f.stopMs);
}

}  // namespace

int main() {
  const int services = EnvNumber("LUVENTO_CLUSTER_SERVICES", 10);
  const int boxesEach = EnvNumber("LUVENTO_CLUSTER_BOXES", 500);
  const int lights = services * boxesEach;
  std::printf("%d services x %d loopback boxes (%d installations), Home Assistant discovery on\n", services, boxesEach,
              lights);
  LoopbackBoxHosts hosts(lights, [](int) { return false; });

  Figures mosquitto;
  {
    MosquittoBroker broker("set_tcp_nodelay true\n");
    mosquitto = Run("mosquitto", hosts, services, boxesEach, {broker.Port()}, nullptr);
  }
  Figures nats;
  {
    NatsCluster cluster;
    nats = Run("nats x3", hosts, services, boxesEach, {cluster.MqttPort(0), cluster.MqttPort(1), cluster.MqttPort(2)},
               [&] { cluster.Kill(0); });
  }
  Print("mosquitto", mosquitto, lights);
  Print("nats x3", nats, lights);
  const bool met = nats.availabilityMs >= 0 && nats.availabilityMs <= 30000 && nats.lostWrites == 0 &&
                   nats.discoveryMs >= 0 && nats.discoveryMs <= 5000 && mosquitto.discoveryMs >= 0 &&
                   mosquitto.discoveryMs <= 5000;
  std::printf("goals (availability <= 30 s, 0 acknowledged writes lost, discovery <= 5 s): %s\n",
              met ? "met" : "NOT met");
  return met ? 0 : 1;
}
