// Data point writes through an Eclipse Mosquitto broker, measured in one run:
//  1. 10,000 writes, each published on ".../set" and awaited as its retained state
//     message: through the broker, the MQTT gateway, the main document and a GET to a
//     loopback Apache box, and back;
//  2. the same number of round trips of a plain libmosquitto client publishing to a
//     topic it subscribes to (what mosquitto_pub and mosquitto_sub do), no editor.
// Both print writes per second and the median time from publish to the message seen;
// the ratio is the editor's share of the round trip. The broker and every client turn
// Nagle's algorithm off, as a deployment that cares for latency does.
#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BoxServer.h"
#include "DocRig.h"
#include "MosquittoBroker.h"
#include "suite/mqtt/KelMqttGateway.h"

namespace {

using testing_support::BoxServer;
using testing_support::DocRig;
using testing_support::MosquittoBroker;
using Clock = std::chrono::steady_clock;
int kWrites = 10000;  // a first argument makes a quicker run

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A plain client: QoS 1, counts what arrives on its subscription.
class BenchClient {
 public:
  BenchClient(int port, const std::string& id, const std::string& filter) : filter_(filter) {
    client_ = mosquitto_new(id.c_str(), true, this);
    mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);  // as the gateway: no Nagle delay
    mosquitto_connect_callback_set(client_, [](mosquitto* c, void* self, int rc) {
      if (rc == 0) mosquitto_subscribe(c, nullptr, static_cast<BenchClient*>(self)->filter_.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
      static_cast<BenchClient*>(self)->subscribed_ = true;
    });
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* m) {
      if (!m->retain) ++static_cast<BenchClient*>(self)->received_;
    });
    mosquitto_connect(client_, "127.0.0.1", port, 30);
    mosquitto_loop_start(client_);
  }
  ~BenchClient() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
  }
  // Bounded wait for the subscription to be confirmed.
  bool WaitSubscribed() {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!subscribed_ && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return subscribed_;
  }
  void Publish(const std::string& topic, const std::string& payload) {
    mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, false);
  }
  long Received() const { return received_.load(); }

 private:
  std::string filter_;
  mosquitto* client_ = nullptr;
  std::atomic<bool> subscribed_{false};
  std::atomic<long> received_{0};
};

struct Result {
  double perSecond = 0;
  double medianMs = 0;
  int lost = 0;
};

// Publishes kWrites values one after the other, each awaited (bounded) before the next;
// `spin` runs while waiting (the document's tick, or nothing).
template <class Spin>
Result RoundTrips(BenchClient& client, const std::string& topic, Spin spin) {
  Result r;
  std::vector<double> ms;
  ms.reserve(kWrites);
  const auto start = Clock::now();
  for (int i = 0; i < kWrites; ++i) {
    const long before = client.Received();
    const auto sent = Clock::now();
    client.Publish(topic, std::to_string(i % 101));
    while (client.Received() == before && SecondsSince(sent) < 5) spin();
    if (client.Received() == before) ++r.lost;
    ms.push_back(SecondsSince(sent) * 1000);
  }
  r.perSecond = kWrites / SecondsSince(start);
  r.medianMs = Median(ms);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) kWrites = std::max(1, std::atoi(argv[1]));
  mosquitto_lib_init();
  BoxServer server;
  // Without it the broker holds a state message back behind the acknowledgement it sent
  // the same client just before (Nagle's algorithm), some 40 ms a write on loopback.
  MosquittoBroker broker("set_tcp_nodelay true\n");
  DocRig rig;
  if (rig.Open() != S_OK) {
    std::fprintf(stderr, "the project did not open\n");
    return 1;
  }
  CLuventoInstallation& inst = *rig.doc.GetInstallations().AddNew();
  inst.SetUrl(server.OpenUrl());
  rig.doc.Connect();
  const GUID lightness = inst.GetDataPointByType(LuventoTypeLightness)->GetGid();

  // The document's own share: the embedded visualisation port's write -> echo, no broker.
  std::vector<double> docMs;
  for (int i = 0; i < std::min(kWrites, 500); ++i) {
    const auto sent = Clock::now();
    rig.port->WriteDataPoint(lightness, Variant(std::to_string(i % 101)));
    ComPtr<IKelAPacket> echo;
    while (!echo && SecondsSince(sent) < 5) {
      rig.doc.Tick();
      rig.host.GetBoxTransport().DispatchCompletions();
      echo = rig.port->WaitForPacket(std::chrono::milliseconds(0));
    }
    docMs.push_back(SecondsSince(sent) * 1000);
  }
  while (rig.port->WaitForPacket(std::chrono::milliseconds(0))) {
  }

  CKelMqttSettings settings;
  settings.enabled = true;
  settings.host = "127.0.0.1";
  settings.port = broker.Port();
  CKelMqttGateway gateway(rig.project, settings, "", nullptr);
  if (gateway.Start() != S_OK) return 1;
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!gateway.IsReady() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!gateway.IsReady()) {
    std::fprintf(stderr, "the gateway did not reach the broker\n");
    return 1;
  }

  const CKelMqttTopics topics(settings.topicPrefix, rig.project);
  Result editor;
  {
    BenchClient client(broker.Port(), "bench-editor", topics.State(lightness));
    if (!client.WaitSubscribed()) return 1;
    editor = RoundTrips(client, topics.Write(lightness), [&] {
      rig.doc.Tick();
      rig.host.GetBoxTransport().DispatchCompletions();
      std::this_thread::yield();
    });
  }
  Result bare;
  {
    BenchClient client(broker.Port(), "bench-bare", "bench/round-trip");
    if (!client.WaitSubscribed()) return 1;
    bare = RoundTrips(client, "bench/round-trip", [] {});
  }
  gateway.Stop();
  rig.doc.Disconnect();

  std::printf("%d writes, publish -> state message, one at a time:\n", kWrites);
  std::printf("  editor (broker, gateway, document, loopback box): %8.0f writes/s   median %.3f ms   lost %d\n",
              editor.perSecond, editor.medianMs, editor.lost);
  std::printf("  plain libmosquitto publish -> own subscription:   %8.0f writes/s   median %.3f ms   lost %d\n",
              bare.perSecond, bare.medianMs, bare.lost);
  std::printf("  of which the document alone (embedded port write -> echo, %zu writes): median %.3f ms\n",
              docMs.size(), Median(docMs));
  std::printf("  ratio editor / plain: %.2f x the median time, %.2f x the rate\n",
              bare.medianMs > 0 ? editor.medianMs / bare.medianMs : 0.0,
              bare.perSecond > 0 ? editor.perSecond / bare.perSecond : 0.0);
  mosquitto_lib_cleanup();
  return editor.lost == 0 && bare.lost == 0 ? 0 : 1;
}
