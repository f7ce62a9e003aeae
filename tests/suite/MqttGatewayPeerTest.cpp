// The gateway between a real Eclipse Mosquitto broker and a project's packet road: the
// program's side is a listener on the project's channel that answers as the editor's
// document does (echo: code 1, status 192; read answer: code 3, status 20).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <nlohmann/json.hpp>

#include "MosquittoBroker.h"
#include "MqttTestClient.h"
#include "suite/KelAPacket.h"
#include "suite/KelAPacketCarrier.h"
#include "suite/KelAPacketList.h"
#include "suite/KelAPacketValue.h"
#include "suite/KelLuventoProjectChannel.h"
#include "suite/SuiteIds.h"
#include "suite/mqtt/KelMqttGateway.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// The program's side of the project: records the requests and answers them.
class ProgramSide final : public ComObject<IKelAPacketListener> {
 public:
  explicit ProgramSide(const GUID& project) : project_(project), channel_(CKelLuventoProjectChannel::For(project)) {}

  HRESULT OnPacket(IKelAPacketCarrier* carrier) override {
    ComPtr<IKelAPacketList> list;
    carrier->GetContent(0, IKelAPacketList::IID, list.PutVoid());
    std::int32_t count = 0;
    list->get_Count(&count);
    for (std::int32_t i = 0; i < count; ++i) {
      ComPtr<IKelAPacket> p;
      list->GetItem(i, p.Put());
      std::int16_t kind = 0;
      std::int32_t code = 0;
      GUID point;
      Variant carried;
      p->get_Kind(&kind);
      p->get_Code(&code);
      p->get_DataPoint(&point);
      p->get_Value(&carried);
      if (kind != suite::kDataPoint) continue;
      if (code == 2) {
        ComPtr<IKelAPacketValue> v;
        Variant value;
        if (carried.GetType() == Variant::Type::Interface && SUCCEEDED(carried.Interface().As(v))) v->get_Value(&value);
        {
          std::lock_guard lock(mutex_);
          writes_.push_back(value.ToText());
          targets_.push_back(point);
        }
        Report(point, 1, suite::kStatusValue, value);
      } else {
        Report(point, 3, suite::kStatusReadAnswer, Variant(std::string("last")));
      }
    }
    return S_OK;
  }

  // A value report as the program sends it (echo, player step, grid edit).
  void Report(const GUID& point, std::int32_t code, std::int32_t status, const Variant& value) {
    auto v = MakeCom<CKelAPacketValue>();
    v->put_Value(value);
    v->put_Status(status);
    v->put_Time(1000);
    auto p = MakeCom<CKelAPacket>();
    p->put_Source(project_);
    p->put_Kind(suite::kDataPoint);
    p->put_Code(code);
    p->put_DataPoint(point);
    p->put_Value(Variant(ComPtr<IUnknown>(static_cast<IKelAPacketValue*>(v.Get()))));
    auto list = MakeCom<CKelAPacketList>();
    list->Add(p.Get());
    auto carrier = MakeCom<CKelAPacketCarrier>();
    carrier->PutList(list.Get());
    channel_->SendToVisualisation(carrier.Get());
  }

  std::vector<std::string> Writes() {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  // The data points written, in the order of the writes.
  std::vector<GUID> Targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }

 private:
  GUID project_;
  std::shared_ptr<CKelLuventoProjectChannel> channel_;
  std::mutex mutex_;
  std::vector<std::string> writes_;
  std::vector<GUID> targets_;
};

class MqttGatewayPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    channel = CKelLuventoProjectChannel::For(project);
    ASSERT_EQ(channel->ToProgram().Advise(program.Get(), &cookie), S_OK);
    settings.enabled = true;
    settings.host = "127.0.0.1";
    settings.port = broker.Port();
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
  ASSERT_TRUE(seen(31)) << Values(observer.Messages(), state).size();

  std::vector<std::string> expectedWrites;
  std::vector<std::string> expectedStates;
  for (int i = 0; i <= 30; ++i) {
    if (i <= 10 || i > 20) expectedWrites.push_back(std::to_string(i));
    expectedStates.push_back("\"" + std::to_string(i) + "\"");
  }
  EXPECT_EQ(program->Writes(), expectedWrites);
  EXPECT_EQ(Values(observer.Messages(), state), expectedStates);
  EXPECT_EQ(gateway->Dropped(), 0u);
}

TEST_F(MqttGatewayPeer, AFullBufferGivesUpTheOldestPackets) {
  gateway.reset();
  settings.bufferSize = 3;
  broker.Stop();
  StartGateway();
  for (int i = 1; i <= 5; ++i) program->Report(point, 1, suite::kStatusValue, Variant(std::to_string(i)));
  broker.Restart();
  ASSERT_TRUE(WaitReady());
  MqttTestClient observer(broker.Port(), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  observer.Subscribe(Topic(point, "state"));
  ASSERT_TRUE(observer.WaitFor([&](const auto& m) {
    return !m.empty() && nlohmann::json::parse(m.back().payload)["value"] == "5";
  }, 20s));
  EXPECT_EQ(gateway->Dropped(), 2u);
  EXPECT_EQ(SaidTimes("MQTT: the buffer of 3 packets is full; the oldest are given up until the broker is back"), 1u);
  EXPECT_TRUE(Said("MQTT: the buffer is empty again; 2 packets were given up"));
}

// A broker that stops taking packets while the gateway stays connected (here: stopped
// with SIGSTOP): the client library gets no more than its window, the buffer gives up its
// oldest packets and says so, and once the broker takes packets again the last ones
// arrive and the gateway says how many were given up.
TEST_F(MqttGatewayPeer, ABrokerSlowerThanThePacketsKeepsTheBufferBoundedAndSaysSo) {
  gateway.reset();
  settings.bufferSize = 3;
  StartGateway();
  ASSERT_TRUE(WaitReady());
  MqttTestClient observer(broker.Port(), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  observer.Subscribe(Topic(point, "state"));
  ASSERT_TRUE(observer.WaitSubscribed());
  const std::int64_t sent = CKelMqttGateway::kMaxUnacknowledged + 3 + 2;

  ASSERT_EQ(kill(broker.Pid(), SIGSTOP), 0);
  for (std::int64_t i = 1; i <= sent; ++i) program->Report(point, 1, suite::kStatusValue, Variant(std::to_string(i)));
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (gateway->Dropped() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(kill(broker.Pid(), SIGCONT), 0);

  ASSERT_TRUE(observer.WaitFor([&](const auto& m) {
    return !m.empty() && nlohmann::json::parse(m.back().payload)["value"] == std::to_string(sent);
  }, 20s));
  // Two beyond the window and the buffer, and one more for each of the gateway's own
  // earlier messages the broker had not acknowledged yet when it stopped.
  const std::uint64_t dropped = gateway->Dropped();
  EXPECT_GE(dropped, 2u);
  EXPECT_LE(dropped, 4u);
  EXPECT_TRUE(Said("MQTT: the buffer is empty again; " + std::to_string(dropped) + " packets were given up"));
  EXPECT_EQ(SaidTimes("MQTT: the broker takes the packets slower than they come; the buffer of 3 packets is full "
                      "and the oldest are given up"),
            1u);
}

TEST_F(MqttGatewayPeer, AHomeAssistantLightCommandBecomesDataPointWrites) {
  CKelHaInstallation kitchen;
  kitchen.gid = CoCreateGuid();
  kitchen.name = "Kitchen";
  for (GUID* p : {&kitchen.red, &kitchen.green, &kitchen.blue, &kitchen.white, &kitchen.colourTemperature, &kitchen.acv,
                  &kitchen.lightness, &kitchen.x, &kitchen.y})
    *p = CoCreateGuid();
  installations = {kitchen};
  settings.homeAssistantDiscovery = true;
  gateway.reset();
  StartGateway();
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
