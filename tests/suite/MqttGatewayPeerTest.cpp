// The gateway between a real Eclipse Mosquitto broker and a project's packet road: the
// program's side is a listener on the project's channel that answers as the editor's
// document does (echo: code 1, status 192; read answer: code 3, status 20).
#include <gtest/gtest.h>

#include <signal.h>
#include <fstream>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "EchoingProgramSide.h"
#include "LoopbackListener.h"
#include "MosquittoBroker.h"
#include "MqttTestClient.h"
#include "ResidentMemory.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "suite/KelAPacket.h"
#include "suite/KelAPacketCarrier.h"
#include "suite/KelAPacketList.h"
#include "suite/KelAPacketValue.h"
#include "suite/KelLuventoProjectChannel.h"
#include "suite/SuiteIds.h"
#include "suite/mqtt/KelMqttGateway.h"
#include "suite/mqtt/KelMqttPayloadBounds.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

using ProgramSide = EchoingProgramSide;

class MqttGatewayPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    channel = CKelLuventoProjectChannel::For(project);
    ASSERT_EQ(channel->ToProgram().Advise(program.Get(), &cookie), S_OK);
    settings.enabled = true;
    settings.host = "127.0.0.1";
    settings.port = broker.Port();
    settings.stateFolder = state.Path().string();
    StartGateway();
    ASSERT_TRUE(WaitReady());
  }
  void StartGateway() {
    gateway = std::make_unique<CKelMqttGateway>(project, settings, "", [this](const std::string& text, bool) {
      std::lock_guard lock(reportsMutex);
      reports.push_back(text);
    });
    gateway->SetInstallations(installations);
    ASSERT_EQ(gateway->Start(), S_OK);
  }
  // The gateway started anew, announcing these lights to Home Assistant.
  void RestartAnnouncing(std::vector<CKelHaInstallation> lights) {
    installations = std::move(lights);
    settings.homeAssistantDiscovery = true;
    gateway.reset();
    StartGateway();
  }
  // Bounded: the gateway has subscribed, so that no request passes it by.
  bool WaitReady() {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!gateway->IsReady() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    return gateway->IsReady();
  }
  void TearDown() override {
    gateway.reset();
    channel->ToProgram().Unadvise(cookie);
  }

  std::string Topic(const GUID& point, const char* action) const {
    return "luvento/" + project.ToString36() + "/" + point.ToString36() + "/" + action;
  }
  // An installation for Home Assistant with data points of its own.
  static CKelHaInstallation Installation(std::string name) {
    CKelHaInstallation i;
    i.gid = CoCreateGuid();
    i.name = std::move(name);
    for (GUID* p : {&i.red, &i.green, &i.blue, &i.white, &i.colourTemperature, &i.acv, &i.lightness, &i.x, &i.y})
      *p = CoCreateGuid();
    return i;
  }
  // The last payload of every topic (of a state: its value), in the order the messages came.
  static std::map<std::string, std::string> LastValues(const std::vector<MqttTestClient::Message>& messages) {
    std::map<std::string, std::string> last;
    for (const auto& m : messages)
      last[m.topic] =
          m.topic.ends_with("/state") ? nlohmann::json::parse(m.payload)["value"].get<std::string>() : m.payload;
    return last;
  }
  // The values of the state messages seen for a data point, in the order of their first
  // arrival: after its restart the broker may hand a message out again (QoS 1).
  static std::vector<std::string> Values(const std::vector<MqttTestClient::Message>& messages, const std::string& topic) {
    std::vector<std::string> out;
    for (const auto& m : messages) {
      if (m.topic != topic) continue;
      std::string v = nlohmann::json::parse(m.payload)["value"].dump();
      if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
    return out;
  }

  MosquittoBroker broker;
  TempDir state;
  GUID project = CoCreateGuid();
  GUID point = CoCreateGuid();
  std::shared_ptr<CKelLuventoProjectChannel> channel;
  ComPtr<ProgramSide> program = MakeCom<ProgramSide>(project);
  std::uint32_t cookie = 0;
  CKelMqttSettings settings;
  std::vector<CKelHaInstallation> installations;
  std::size_t SaidTimes(const std::string& text) {
    std::lock_guard lock(reportsMutex);
    return static_cast<std::size_t>(std::count(reports.begin(), reports.end(), text));
  }
  // Waits (bounded) until the gateway has said it once; false when it said it never or more.
  bool Said(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (SaidTimes(text) == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    return SaidTimes(text) == 1;
  }

  std::mutex reportsMutex;
  std::vector<std::string> reports;  // what the gateway said
  std::unique_ptr<CKelMqttGateway> gateway;
};

TEST_F(MqttGatewayPeer, WritesAndReadsAreAnsweredOnTheRetainedState) {
  MqttTestClient client(broker.Port(), "writer");
  ASSERT_TRUE(client.WaitConnected());
  client.Subscribe(Topic(point, "state"));
  ASSERT_TRUE(client.Publish(Topic(point, "set"), "80"));
  ASSERT_TRUE(client.WaitFor([](const auto& m) { return m.size() >= 1; }));
  ASSERT_TRUE(client.Publish(Topic(point, "get"), ""));
  ASSERT_TRUE(client.WaitFor([](const auto& m) { return m.size() >= 2; }));
  auto messages = client.Messages();
  EXPECT_EQ(program->Writes(), std::vector<std::string>{"80"});
  auto echo = nlohmann::json::parse(messages[0].payload);
  EXPECT_EQ(echo, (nlohmann::json{{"value", "80"}, {"status", 192}, {"time", 1000}}));
  EXPECT_EQ(nlohmann::json::parse(messages[1].payload)["status"], 20);

  // A retained request is carried out when it comes, but not again when the gateway
  // subscribes anew and the broker hands it out once more.
  ASSERT_TRUE(client.Publish(Topic(point, "set"), "99", /*retain=*/true));
  ASSERT_TRUE(client.WaitFor([](const auto& m) { return m.size() >= 3; }));
  gateway.reset();
  StartGateway();
  ASSERT_TRUE(WaitReady());
  ASSERT_TRUE(client.Publish(Topic(point, "get"), ""));
  ASSERT_TRUE(client.WaitFor([](const auto& m) { return m.size() >= 4; }));
  EXPECT_EQ(program->Writes(), (std::vector<std::string>{"80", "99"}));

  // A late subscriber finds the last state retained.
  MqttTestClient late(broker.Port(), "late");
  late.Subscribe(Topic(point, "state"));
  ASSERT_TRUE(late.WaitFor([](const auto& m) { return !m.empty(); }));
  EXPECT_TRUE(late.Messages()[0].retain);
  EXPECT_EQ(nlohmann::json::parse(late.Messages()[0].payload)["status"], 20);
}

TEST_F(MqttGatewayPeer, ABrokerRestartLosesAndRepeatsNothing) {
  MqttTestClient writer(broker.Port(), "writer", /*keepSession=*/true);
  MqttTestClient observer(broker.Port(), "observer", /*keepSession=*/true);
  ASSERT_TRUE(writer.WaitConnected());
  ASSERT_TRUE(observer.WaitConnected());
  observer.Subscribe(Topic(point, "state"));
  ASSERT_TRUE(observer.WaitSubscribed());
  const std::string state = Topic(point, "state");
  auto seen = [&](std::size_t n) {
    return observer.WaitFor([&](const auto& m) { return Values(m, state).size() >= n; }, 20s);
  };
  // Let the observer's subscription settle before the stream starts.
  ASSERT_TRUE(writer.Publish(Topic(point, "set"), "0"));
  ASSERT_TRUE(seen(1));

  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(writer.Publish(Topic(point, "set"), std::to_string(i)));
  // Every acknowledgement has reached the broker once the last echo is out.
  ASSERT_TRUE(seen(11));
  ASSERT_TRUE(writer.WaitAcknowledged());

  broker.Stop();
  // While the broker is away the program goes on reporting; the gateway keeps it.
  for (int i = 11; i <= 20; ++i) program->Report(point, 1, suite::kStatusValue, Variant(std::to_string(i)));
  broker.Restart();
  for (int i = 21; i <= 30; ++i) ASSERT_TRUE(writer.Publish(Topic(point, "set"), std::to_string(i)));
  ASSERT_TRUE(observer.WaitFor([&](const auto& m) { return LastValues(m)[state] == "30"; }, 20s))
      << Values(observer.Messages(), state).size();

  std::vector<std::string> expectedWrites;
  for (int i = 0; i <= 30; ++i)
    if (i <= 10 || i > 20) expectedWrites.push_back(std::to_string(i));
  EXPECT_EQ(program->Writes(), expectedWrites);
  // States that waited for the broker may have been replaced by the newer ones; what
  // arrives is in order and ends with the last state reported while it was away.
  std::vector<int> states;
  for (const std::string& v : Values(observer.Messages(), state))
    states.push_back(std::stoi(nlohmann::json::parse(v).get<std::string>()));
  EXPECT_TRUE(std::is_sorted(states.begin(), states.end()));
  std::vector<int> outsideTheGap;
  std::copy_if(states.begin(), states.end(), std::back_inserter(outsideTheGap),
               [](int v) { return v <= 10 || v >= 20; });
  std::vector<int> expectedOutside;
  for (int i = 0; i <= 30; ++i)
    if (i <= 10 || i >= 20) expectedOutside.push_back(i);
  EXPECT_EQ(outsideTheGap, expectedOutside);
  EXPECT_EQ(gateway->Dropped(), 0u);
}

// More data points change while the broker is away than the buffer holds topics: the
// states waiting longest are given up (a replaced state does not count), the lights'
// availability never, and the gateway says when it starts and how many in the end. Once
// the broker is back it still gets the newest state of every data point.
TEST_F(MqttGatewayPeer, MoreTopicsThanTheBufferHoldsGiveUpTheOldestStatesButNoAvailability) {
  const CKelHaInstallation kitchen = Installation("Kitchen");
  const CKelHaInstallation hall = Installation("Hall");
  installations = {kitchen, hall};
  settings.homeAssistantDiscovery = true;
  settings.bufferSize = 3;
  gateway.reset();
  broker.Stop();
  StartGateway();
  gateway->SetAvailability(kitchen.gid, true);
  gateway->SetAvailability(hall.gid, false);
  std::vector<GUID> points;
  for (int i = 0; i < 5; ++i) points.push_back(CoCreateGuid());
  auto report = [&](int point, const char* value) {
    program->Report(points[static_cast<std::size_t>(point)], 1, suite::kStatusValue, Variant(std::string(value)));
  };
  report(0, "1");
  report(1, "1");
  report(0, "2");  // replaces the waiting state in its place
  for (int i = 2; i < 5; ++i) report(i, "1");
  broker.Restart();
  ASSERT_TRUE(WaitReady());
  ASSERT_TRUE(Said("MQTT: the buffer is empty again; 2 states were given up"));

  MqttTestClient observer(broker.Port(), "observer");
  observer.Subscribe("luvento/" + project.ToString36() + "/+/state");
  observer.Subscribe("luvento/" + project.ToString36() + "/+/availability");
  const std::map<std::string, std::string> expected = {
      {Topic(points[0], "state"), "2"},
      {Topic(points[1], "state"), "1"},
      {Topic(points[2], "state"), "1"},
      {Topic(points[3], "state"), "1"},
      {Topic(points[4], "state"), "1"},
      {Topic(kitchen.gid, "availability"), "online"},
      {Topic(hall.gid, "availability"), "offline"},
  };
  ASSERT_TRUE(observer.WaitFor([&](const auto& m) { return LastValues(m).size() >= expected.size(); }, 20s));
  EXPECT_EQ(LastValues(observer.Messages()), expected);
  EXPECT_EQ(gateway->Dropped(), 2u);
  EXPECT_GE(gateway->Superseded(), 1u);
  EXPECT_EQ(SaidTimes("MQTT: the buffer of 3 topics is full; the states waiting longest are given up until the broker "
                      "is back, which then gets the newest state of every data point"),
            1u);
}

// A broker that stops taking messages while the gateway stays connected (stopped with
// SIGSTOP), and a flood of states to ten data points, one after the other, with the
// lights' availability changing in between: far more than the client library's window
// and the buffer. Once the broker runs again it holds the last state of every data
// point and the last availability of every light, and nothing was given up.
TEST_F(MqttGatewayPeer, APausedBrokerEndsHoldingTheLastStateOfEveryTopic) {
  const CKelHaInstallation kitchen = Installation("Kitchen");
  const CKelHaInstallation hall = Installation("Hall");
  settings.bufferSize = 40;
  RestartAnnouncing({kitchen, hall});
  gateway->SetAvailability(kitchen.gid, true);
  gateway->SetAvailability(hall.gid, true);
  ASSERT_TRUE(WaitReady());
  MqttTestClient observer(broker.Port(), "observer");
  observer.Subscribe("luvento/" + project.ToString36() + "/+/state");
  observer.Subscribe("luvento/" + project.ToString36() + "/+/availability");
  ASSERT_TRUE(observer.WaitSubscribed());

  constexpr int kPoints = 10;
  constexpr int kStatesPerPoint = 400;
  std::vector<GUID> points;
  for (int i = 0; i < kPoints; ++i) points.push_back(CoCreateGuid());
  std::map<std::string, std::string> expected;
  broker.Pause();
  for (int p = 0; p < kPoints; ++p) {
    for (int v = 1; v <= kStatesPerPoint; ++v)
      program->Report(points[static_cast<std::size_t>(p)], 1, suite::kStatusValue,
                      Variant(std::to_string(p * 1000 + v)));
    expected[Topic(points[static_cast<std::size_t>(p)], "state")] = std::to_string(p * 1000 + kStatesPerPoint);
    gateway->SetAvailability(kitchen.gid, p % 2 == 0);
    gateway->SetAvailability(hall.gid, p % 3 == 0);
  }
  expected[Topic(kitchen.gid, "availability")] = "offline";
  expected[Topic(hall.gid, "availability")] = "online";
  // Bounded: everything beyond the window has met the waiting states, so the flood did
  // wait for the broker.
  const std::uint64_t beyondTheWindow = kPoints * kStatesPerPoint - CKelMqttGateway::kMaxUnacknowledged - kPoints;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (gateway->Superseded() < beyondTheWindow && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  broker.Resume();
  ASSERT_GE(gateway->Superseded(), beyondTheWindow);

  EXPECT_TRUE(observer.WaitFor([&](const auto& m) { return LastValues(m) == expected; }, 20s));
  EXPECT_EQ(LastValues(observer.Messages()), expected);
  // And a newcomer finds the same retained.
  MqttTestClient late(broker.Port(), "late");
  late.Subscribe("luvento/" + project.ToString36() + "/+/state");
  late.Subscribe("luvento/" + project.ToString36() + "/+/availability");
  ASSERT_TRUE(late.WaitFor([&](const auto& m) { return m.size() >= expected.size(); }));
  EXPECT_EQ(LastValues(late.Messages()), expected);
  EXPECT_EQ(gateway->Dropped(), 0u);
}

// Stop with the broker away, paused or gone, and a building's worth of states waiting
// (ten thousand data points): it gives up within two seconds and says what was not taken.
TEST_F(MqttGatewayPeer, StopWithTheBrokerAwayEndsWithinTwoSeconds) {
  constexpr int kPoints = 10000;
  std::vector<GUID> points;
  for (int i = 0; i < kPoints; ++i) points.push_back(CoCreateGuid());
  for (const bool paused : {true, false}) {
    SCOPED_TRACE(paused ? "paused broker" : "stopped broker");
    gateway.reset();
    StartGateway();
    ASSERT_TRUE(WaitReady());
    if (paused)
      broker.Pause();
    else
      broker.Stop();
    for (const GUID& point : points) program->Report(point, 1, suite::kStatusValue, Variant(std::string("1")));

    const auto start = std::chrono::steady_clock::now();
    gateway->Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    RecordProperty(paused ? "stop_ms_paused" : "stop_ms_stopped", static_cast<int>(ms));
    EXPECT_LT(took, 2s) << ms << " ms";
    {
      std::lock_guard lock(reportsMutex);
      EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const std::string& r) {
        return r.starts_with("MQTT: stopped before the broker took everything: ");
      }));
      reports.clear();
    }
    broker.Resume();
  }
}

// Several brokers, tried in turn: a port where nobody listens and a host that takes the
// connection and never answers are passed over; when the broker in use goes, the gateway
// moves on to the next, which (a broker of its own, holding nothing of ours) then holds
// the connection, the announcements, the availability and the newest state of every data
// point. With every broker gone it says so once, however many rounds it tries.
TEST_F(MqttGatewayPeer, SeveralBrokersAreTriedInTurnAndTheNextHoldsEverythingAgain) {
  MosquittoBroker second;
  int silentPort = 0;
  const int silent = ListenOnLoopback(8, silentPort, SOCK_NONBLOCK);
  ASSERT_GE(silent, 0);
  const int nobody = FreeLoopbackPort();
  auto name = [](int port) { return "127.0.0.1:" + std::to_string(port); };
  settings.host = name(nobody) + "," + name(silentPort) + "," + name(broker.Port()) + ", " + name(second.Port());
  settings.connectTimeoutMs = 300;
  settings.reconnectMinMs = 20;
  settings.reconnectMaxMs = 40;
  const CKelHaInstallation kitchen = Installation("Kitchen");
  {
    std::lock_guard lock(reportsMutex);
    reports.clear();  // what the fixture's gateway said
  }
  RestartAnnouncing({kitchen});
  gateway->SetAvailability(kitchen.gid, true);
  ASSERT_TRUE(WaitReady());
  ASSERT_TRUE(Said("MQTT: connected to " + name(broker.Port())));
  program->Report(point, 1, suite::kStatusValue, Variant(std::string("42")));
  program->Report(kitchen.lightness, 1, suite::kStatusValue, Variant(std::int32_t{70}));
  MqttTestClient first(broker.Port(), "first");
  first.Subscribe(Topic(point, "state"));
  ASSERT_TRUE(first.WaitFor([](const auto& m) { return !m.empty(); }));

  broker.Stop();
  ASSERT_TRUE(Said("MQTT: the connection to " + name(broker.Port()) + " was lost; trying " + name(second.Port())));
  ASSERT_TRUE(Said("MQTT: connected to " + name(second.Port())));
  ASSERT_TRUE(WaitReady());
  // The second broker gets all of it, and then a newcomer finds it there, retained.
  const std::string id = "luvento_" + kitchen.gid.ToString36();
  const std::string lightState = "luvento/" + project.ToString36() + "/" + kitchen.gid.ToString36() + "/light/state";
  auto holdsAll = [&](bool retained) {
    return [&, retained](const std::vector<MqttTestClient::Message>& m) {
      auto has = [&](const std::string& topic) {
        return std::any_of(m.begin(), m.end(),
                           [&](const auto& x) { return x.topic == topic && (x.retain || !retained); });
      };
      return has(Topic(point, "state")) && has(Topic(kitchen.lightness, "state")) && has(lightState) &&
             has(Topic(kitchen.gid, "availability")) && has("luvento/" + project.ToString36() + "/connection") &&
             has("homeassistant/light/" + id + "/config") && has("homeassistant/number/" + id + "_acv/config");
    };
  };
  {
    MqttTestClient early(second.Port(), "early");
    early.Subscribe("luvento/#");
    early.Subscribe("homeassistant/#");
    ASSERT_TRUE(early.WaitFor(holdsAll(false), 20s));
  }
  MqttTestClient late(second.Port(), "late");
  late.Subscribe("luvento/#");
  late.Subscribe("homeassistant/#");
  ASSERT_TRUE(late.WaitFor(holdsAll(true), 20s));
  std::map<std::string, std::string> last;
  for (const auto& m : late.Messages()) last[m.topic] = m.payload;
  EXPECT_EQ(nlohmann::json::parse(last[Topic(point, "state")])["value"], "42");
  EXPECT_EQ(nlohmann::json::parse(last[lightState])["brightness"], 70);
  EXPECT_EQ(last[Topic(kitchen.gid, "availability")], "online");

  // Every broker gone: one line, however many rounds. The silent host counts the rounds.
  second.Stop();
  int rounds = 0;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (rounds < 4 && std::chrono::steady_clock::now() < deadline) {
    if (int taken = accept4(silent, nullptr, nullptr, SOCK_CLOEXEC); taken >= 0) {
      close(taken);
      ++rounds;
    } else {
      std::this_thread::sleep_for(5ms);
    }
  }
  close(silent);
  ASSERT_EQ(rounds, 4);
  {
    std::lock_guard lock(reportsMutex);
    const auto none = std::count_if(reports.begin(), reports.end(), [](const std::string& r) {
      return r.starts_with("MQTT: no broker is reachable (");
    });
    EXPECT_EQ(none, 1) << ::testing::PrintToString(reports);
  }
  EXPECT_FALSE(gateway->IsConnected());
}

// A host that takes the connection and never answers is left after the connect time-out,
// again and again, without a descriptor left behind for each attempt.
TEST_F(MqttGatewayPeer, AHostThatNeverAnswersIsLeftEachTimeWithoutLeakingItsConnection) {
  gateway.reset();
  int silentPort = 0;
  const int silent = ListenOnLoopback(64, silentPort, SOCK_NONBLOCK);
  ASSERT_GE(silent, 0);
  auto openDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto before = openDescriptors();
  settings.host = "127.0.0.1:" + std::to_string(silentPort);
  settings.connectTimeoutMs = 50;
  settings.reconnectMinMs = 1;
  settings.reconnectMaxMs = 1;
  StartGateway();
  // Each attempt is taken and held open here, so only the gateway can close its end.
  std::vector<int> taken;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (taken.size() < 10 && std::chrono::steady_clock::now() < deadline) {
    if (int t = accept4(silent, nullptr, nullptr, SOCK_CLOEXEC); t >= 0)
      taken.push_back(t);
    else
      std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(taken.size(), 10u);
  // Ours: the listener and the ten taken; the gateway's: its wake-up signal, the client
  // library's socket pair and the attempt under way.
  EXPECT_LE(openDescriptors() - before, 1 + 10 + 4);
  EXPECT_FALSE(gateway->IsConnected());
  EXPECT_TRUE(Said("MQTT: the broker 127.0.0.1:" + std::to_string(silentPort) +
                   " is not reachable yet (no answer within 50 ms); retrying"));
  gateway.reset();
  for (int t : taken) close(t);
  close(silent);
}

TEST_F(MqttGatewayPeer, AHomeAssistantLightCommandBecomesDataPointWrites) {
  const CKelHaInstallation kitchen = Installation("Kitchen");
  RestartAnnouncing({kitchen});
  ASSERT_TRUE(WaitReady());

  const std::string base = "luvento/" + project.ToString36() + "/" + kitchen.gid.ToString36() + "/light/";
  const std::string config = "homeassistant/light/luvento_" + kitchen.gid.ToString36() + "/config";
  MqttTestClient ha(broker.Port(), "homeassistant");
  ASSERT_TRUE(ha.WaitConnected());
  ha.Subscribe(config);
  ha.Subscribe(base + "state");
  // The config is published when the gateway connects, and kept for later subscribers.
  ASSERT_TRUE(ha.WaitFor([](const auto& m) { return !m.empty(); }));
  MqttTestClient late(broker.Port(), "late");
  late.Subscribe(config);
  ASSERT_TRUE(late.WaitFor([](const auto& m) { return !m.empty(); }));
  EXPECT_TRUE(late.Messages()[0].retain);
  EXPECT_EQ(nlohmann::json::parse(ha.Messages()[0].payload)["command_topic"], base + "set");

  ASSERT_TRUE(ha.Publish(base + "set", R"({"state":"ON","color":{"r":255,"g":0,"b":51,"w":0},"brightness":40})"));
  auto lightState = [&](const auto& m) {
    return std::any_of(m.begin(), m.end(), [&](const auto& x) {
      return x.topic == base + "state" && nlohmann::json::parse(x.payload)["brightness"] == 40;
    });
  };
  ASSERT_TRUE(ha.WaitFor(lightState));
  EXPECT_EQ(program->Writes(), (std::vector<std::string>{"100", "0", "20", "0", "40"}));
  EXPECT_EQ(program->Targets(),
            (std::vector<GUID>{kitchen.red, kitchen.green, kitchen.blue, kitchen.white, kitchen.lightness}));
  nlohmann::json state;
  for (const auto& m : ha.Messages())
    if (m.topic == base + "state") state = nlohmann::json::parse(m.payload);
  EXPECT_EQ(state["state"], "ON");
  EXPECT_EQ(state["color_mode"], "rgbw");
  EXPECT_EQ(state["color"], (nlohmann::json{{"r", 255}, {"g", 0}, {"b", 51}, {"w", 0}}));
}

}  // namespace

// A message on the project's topics that asks for nothing the gateway can do is not lost
// without a word: a red report quotes its topic and payload, each cut to a bounded length
// with a mark of how much was cut, on one line.
TEST_F(MqttGatewayPeer, AMessageThatAsksForNothingIsReportedWithItsTextCut) {
  const CKelHaInstallation kitchen = Installation("Kitchen");
  RestartAnnouncing({kitchen});
  ASSERT_TRUE(WaitReady());
  MqttTestClient client(broker.Port(), "client");
  ASSERT_TRUE(client.WaitConnected());

  const std::string base = "luvento/" + project.ToString36() + "/";
  const std::string longLevel(300, 't');
  const std::string longPayload = "not json\n" + std::string(1991, 'p');  // 2,000 bytes
  struct Case {
    std::string topic;
    std::string payload;
    std::string report;
  };
  const Case cases[] = {
      {base + kitchen.gid.ToString36() + "/light/set", longPayload,
       "MQTT: the message on '" + base + kitchen.gid.ToString36() +
           "/light/set' was ignored: neither a data point's request nor a light's command ('not json " +
           std::string(247, 'p') + "...[1744 bytes cut]')"},
      {base + longLevel + "/set", "80",
       "MQTT: the message on '" + (base + longLevel).substr(0, 256) + "...[" +
           std::to_string(base.size() + longLevel.size() + 4 - 256) +
           " bytes cut]' was ignored: neither a data point's request nor a light's command ('80')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic.substr(0, 80));
    ASSERT_TRUE(client.Publish(c.topic, c.payload));
    EXPECT_TRUE(Said(c.report)) << ::testing::PrintToString(reports);
  }
  EXPECT_TRUE(program->Writes().empty());
}

// A message larger than its request can be is refused before it is copied, with one line
// naming the topic and the size; the memory stays where it was.
TEST_F(MqttGatewayPeer, AMessageLargerThanItsRequestCanBeIsRefused) {
  const CKelHaInstallation kitchen = Installation("Kitchen");
  RestartAnnouncing({kitchen});
  ASSERT_TRUE(WaitReady());
  const std::string light = "luvento/" + project.ToString36() + "/" + kitchen.gid.ToString36() + "/light/set";
  const std::string huge = R"({"state":"ON","effect":")" + std::string(8 * 1024 * 1024, 'E') + R"("})";
  // Sent by another process, so that only the gateway's memory is in this one's.
  TempDir folder;
  const std::string file = folder.Write("huge.json", huge).string();
  const long before = ResidentKb();
  for (int i = 0; i < 12; ++i) {
    const std::string command = "timeout 20 mosquitto_pub -q 1 -p " + std::to_string(broker.Port()) + " -t '" + light +
                                "' -f " + file + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  MqttTestClient client(broker.Port(), "client");
  ASSERT_TRUE(client.WaitConnected());
  ASSERT_TRUE(client.Publish(Topic(point, "set"), std::string(mqtt_bounds::kMaxWriteBytes + 1, '7')));
  // A sequence name as long as a file name may be is taken.
  ASSERT_TRUE(client.Publish(Topic(point, "set"), std::string(mqtt_bounds::kMaxWriteBytes, 's')));
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (program->Writes().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(program->Writes(), std::vector<std::string>{std::string(mqtt_bounds::kMaxWriteBytes, 's')});
  if (kResidentMemoryTells) {
    EXPECT_LT(ResidentKb() - before, 48 * 1024) << "kilobytes grown";
  }
  EXPECT_EQ(SaidTimes("MQTT: a message of " + std::to_string(huge.size()) + " bytes on '" + light +
                      "' was refused: a light's command takes at most 4096 bytes"),
            1u)
      << ::testing::PrintToString(reports);
  std::lock_guard lock(reportsMutex);
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                          [](const std::string& r) { return r.find("was refused") != std::string::npos; }),
            1);
}

// A session that holds more subscriptions than the gateway's (a client that took its id
// before) hands it everything on the broker: dropped with one line, not one each.
TEST_F(MqttGatewayPeer, MessagesOutsideTheGatewaysTopicsAreDroppedWithOneLine) {
  gateway.reset();
  settings.clientId = "taken-over";
  {
    MqttTestClient thief(broker.Port(), settings.clientId, /*keepSession=*/true);
    ASSERT_TRUE(thief.WaitConnected());
    thief.Subscribe("#");
    ASSERT_TRUE(thief.WaitSubscribed());
  }
  StartGateway();
  ASSERT_TRUE(WaitReady());
  MqttTestClient client(broker.Port(), "client");
  ASSERT_TRUE(client.WaitConnected());
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(client.Publish("elsewhere/" + std::to_string(i), "x"));
  ASSERT_TRUE(client.Publish(Topic(point, "set"), "42"));
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (program->Writes().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(program->Writes(), std::vector<std::string>{"42"});
  std::lock_guard lock(reportsMutex);
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                          [](const std::string& r) { return r.find("'elsewhere/") != std::string::npos; }),
            1)
      << ::testing::PrintToString(reports);
}
