// Fades end to end against the box simulator, on the hand-driven clock: Home Assistant's
// transition through a real Mosquitto broker and the gateway, and a sequence that glides.
#include <gtest/gtest.h>

#include <poll.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "BoxSimProcess.h"
#include "MosquittoBroker.h"
#include "MqttTestClient.h"
#include "PlayerRig.h"
#include "suite/mqtt/KelMqttGateway.h"

namespace {

using namespace std::chrono_literals;
using testing_support::BoxSimProcess;
using testing_support::MosquittoBroker;
using testing_support::MqttTestClient;
using testing_support::PlayerRig;

// The values of one parameter the simulator was sent, in order.
std::vector<int> ValuesSent(const BoxSimProcess& sim, const std::string& parameter) {
  const std::regex get("GET /box\\?[^\\n]*[?&]" + parameter + "=(\\d+)");
  std::vector<int> values;
  const std::string output = sim.Output();
  for (auto it = std::sregex_iterator(output.begin(), output.end(), get); it != std::sregex_iterator(); ++it)
    values.push_back(std::stoi((*it)[1]));
  return values;
}

// Home Assistant's shape of the installation, as the service announces it.
CKelHaInstallation AsLight(const CLuventoInstallation& inst) {
  CKelHaInstallation light;
  light.gid = inst.GetGid();
  auto gid = [&](int type) { return inst.GetDataPointByType(type)->GetGid(); };
  light.red = gid(LuventoTypeRed), light.green = gid(LuventoTypeGreen), light.blue = gid(LuventoTypeBlue);
  light.white = gid(LuventoTypeWhite), light.colourTemperature = gid(LuventoTypeColorTemperature);
  light.acv = gid(LuventoTypeAcv), light.lightness = gid(LuventoTypeLightness);
  light.x = gid(LuventoTypeX), light.y = gid(LuventoTypeY);
  light.startSequence = gid(LuventoTypeStartSequence), light.sequenceName = gid(LuventoTypeSequenceName);
  return light;
}

TEST(FadePeer, AHomeAssistantTransitionArrivesAsASeriesOfRequestsEndingInTheTarget) {
  BoxSimProcess sim;
  MosquittoBroker broker;
  PlayerRig rig;
  rig.port.reset();  // the gateway is the project's visualisation here
  CLuventoInstallation& inst = rig.AddInstallation(sim.OpenUrl());
  CEventSignal arrived;
  rig.doc.SetPacketArrivalSignal(&arrived);

  CKelMqttSettings settings;
  settings.enabled = true;
  settings.host = "127.0.0.1";
  settings.port = broker.Port();
  settings.homeAssistantDiscovery = true;
  CKelMqttGateway gateway(rig.project, settings, "", nullptr);
  gateway.SetInstallations({AsLight(inst)});
  ASSERT_EQ(gateway.Start(), S_OK);
  MqttTestClient ha(broker.Port(), "home-assistant");
  ASSERT_TRUE(ha.WaitConnected());
  const std::string base = "luvento/" + rig.project.ToString36() + "/" + inst.GetGid().ToString36();
  ha.Subscribe(base + "/light/state");
  ASSERT_TRUE(ha.WaitSubscribed());
  const auto ready = std::chrono::steady_clock::now() + 20s;
  while (!gateway.IsReady() && std::chrono::steady_clock::now() < ready) {
    pollfd fd{arrived.Fd(), POLLIN, 0};
    poll(&fd, 1, 10);
  }
  ASSERT_TRUE(gateway.IsReady());

  ASSERT_TRUE(ha.Publish(base + "/light/set", R"({"state":"ON","brightness":80,"transition":2})"));
  // The command's writes come through the broker in their own time; the fade starts with them.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!rig.doc.Fades().IsFading(inst.GetGid()) && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{arrived.Fd(), POLLIN, 0};
    poll(&fd, 1, 100);
    arrived.Clear();
    rig.doc.ProcessPackets();
  }
  ASSERT_TRUE(rig.doc.Fades().IsFading(inst.GetGid()));
  for (int ms = 0; ms < 2200; ms += 10) {
    rig.clock.AdvanceMs(10);
    rig.doc.RunFades();
    rig.Settle();
  }

  const std::vector<int> lightness = ValuesSent(sim, "Lightness");
  ASSERT_GE(lightness.size(), 10u) << sim.Output();
  EXPECT_LE(lightness.size(), 20u);  // ten a second for two seconds at most
  EXPECT_TRUE(std::is_sorted(lightness.begin(), lightness.end())) << sim.Output();
  EXPECT_EQ(std::adjacent_find(lightness.begin(), lightness.end()), lightness.end()) << sim.Output();
  EXPECT_EQ(lightness.back(), 80);
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeLightness)->GetValue(), 80);
  // Home Assistant's light ends at the target.
  EXPECT_TRUE(ha.WaitFor([](const auto& messages) {
    return !messages.empty() &&
           nlohmann::json::parse(messages.back().payload, nullptr, false).value("brightness", -1) == 80;
  })) << (ha.Messages().empty() ? "" : ha.Messages().back().payload);
  gateway.Stop();
}

// A step that glides sends the way there; a fade longer than its step's wait is cut by the
// next step, which glides on from where it stood.
TEST(FadePeer, ASequenceWithFadesPlaysOnTheSimulator) {
  BoxSimProcess sim;
  PlayerRig rig;
  CLuventoInstallation& inst = rig.AddInstallation(sim.OpenUrl());
  rig.WriteSequence("glide", "100;0;0;0;;;;;;1;1000\n0;0;0;0;;;;;;3;5000\n");
  ASSERT_TRUE(rig.WriteStartSwitch(inst, "glide", 1));
  rig.RunTimer(5600);

  const std::vector<int> red = ValuesSent(sim, "R");
  ASSERT_GE(red.size(), 20u) << sim.Output();
  // One second from 0 to 100 at ten requests a second.
  EXPECT_EQ(std::vector<int>(red.begin(), red.begin() + 10),
            (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  // Down towards 0 over five seconds, cut after about one by the next round's first step.
  auto lowest = std::min_element(red.begin() + 10, red.end());
  EXPECT_GE(*lowest, 75) << sim.Output();
  EXPECT_LT(*lowest, 100);
  EXPECT_TRUE(std::is_sorted(red.begin() + 10, lowest + 1, std::greater<int>())) << sim.Output();
  ASSERT_NE(lowest + 1, red.end()) << sim.Output();
  EXPECT_TRUE(std::is_sorted(lowest, red.end())) << sim.Output();

  // Listed: each fade's first and last request and what it sent; the cut one says so.
  const std::vector<std::string> texts = rig.Texts();
  auto has = [&](const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("fade over 1 s: 10 requests")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("fade ended after 1 s: 10 requests")) << ::testing::PrintToString(texts);
  const auto gets = std::count_if(texts.begin(), texts.end(),
                                  [](const std::string& t) { return t.find("GET") != std::string::npos; });
  EXPECT_LT(static_cast<std::size_t>(gets), red.size());
  rig.doc.StopAllSequences();
}

}  // namespace
