// A group as Home Assistant sees it, through a real Mosquitto broker and the gateway: its
// command reaches every member's box, a scene is one of its effects, and its state follows
// a member changed on its own ("mixed").
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "LoopbackBoxServer.h"
#include "MosquittoBroker.h"
#include "MqttTestClient.h"
#include "PlayerRig.h"
#include "app/LuventoGroupGateway.h"
#include "app/LuventoGroupService.h"
#include "suite/mqtt/KelMqttGateway.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::LoopbackBoxServer;
using testing_support::MosquittoBroker;
using testing_support::MqttTestClient;
using testing_support::PlayerRig;

// The last value of a parameter each box (/box/N) was sent; -1 when none.
int LastSent(const LoopbackBoxServer& boxes, int box, const std::string& parameter) {
  // The backslash-question mark after the box number keeps box 1 from matching /box/12, and `[?&]`
  // finds the parameter anywhere in the query, so "/box/2?Room=0&Lightness=40" gives 40 for box 2.
  const std::regex value("^/box/" + std::to_string(box) + "\\?.*[?&]" + parameter + "=(\\d+)");
  int last = -1;
  // Targets are read in the order they came, so the value kept is the latest request's; a box
  // never sent the parameter leaves -1.
  for (const std::string& target : boxes.Targets())
    if (std::smatch m; std::regex_search(target, m, value)) last = std::stoi(m[1]);
  return last;
}

// Three installations on loopback boxes /box/1 to /box/3 make up the group "Foyer", whose scene
// "Evening" holds a different lightness per member, with the gateway connected to a real broker
// and the group gateway attached to it.
class GroupMqttPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.port.reset();  // the gateway is the project's visualisation here
    for (int i = 1; i <= 3; ++i) {
      CLuventoInstallation& inst = rig.AddInstallation(boxes.Url(i));
      inst.SetName("Light " + std::to_string(i));
      members.push_back(&inst);
    }
    // The book's change is expected to return empty text; any other text fails setup and is shown
    // by the assertion.
    ASSERT_EQ(groups.Change([&](CLuventoGroupBook& book) {
      return book.Groups().Add({"Foyer", {members[0]->GetGid(), members[1]->GetGid(), members[2]->GetGid()}, {}});
    }),
              "");
    ASSERT_EQ(groups.Change([&](CLuventoGroupBook& book) {
      // The 0 is the scene's fade (1000 elsewhere is announced as "fade 1 s"), so recalling it
      // sends each member's value at once and the last request per box is the target.
      return book.Scenes().Store({"Evening",
                                  "Foyer",
                                  0,
                                  {{members[0]->GetGid(), {{LuventoTypeLightness, 10}}, ""},
                                   {members[1]->GetGid(), {{LuventoTypeLightness, 20}}, ""},
                                   {members[2]->GetGid(), {{LuventoTypeLightness, 30}}, ""}}});
    }),
              "");
    // The group's gid is only known once the book has added it, and the base topic is built from
    // it and the project, both in base 36.
    gid = groups.Book().Groups().Find("Foyer")->gid;
    base = "luvento/" + rig.project.ToString36() + "/groups/" + gid.ToString36();

    CKelMqttSettings settings;
    settings.enabled = true;
    settings.host = "127.0.0.1";
    settings.port = broker.Port();
    settings.homeAssistantDiscovery = true;
    gateway = std::make_unique<CKelMqttGateway>(rig.project, settings, "", nullptr);
    groupGateway.Attach(*gateway);
    // Home Assistant subscribes before the gateway starts so that the discovery config the gateway
    // publishes on connecting is not missed.
    ASSERT_TRUE(ha.WaitConnected());
    ha.Subscribe(base + "/light/state");
    ha.Subscribe("homeassistant/light/luvento_group_" + gid.ToString36() + "/config");
    ASSERT_TRUE(ha.WaitSubscribed());
    ASSERT_EQ(gateway->Start(), S_OK);
    const auto ready = std::chrono::steady_clock::now() + 20s;
    while (!gateway->IsReady() && std::chrono::steady_clock::now() < ready) boxes.WaitForRequests(1, 10ms);
    ASSERT_TRUE(gateway->IsReady());
  }
  void TearDown() override {
    if (gateway) gateway->Stop();
  }
  // The loop's part, until `done` or a bounded while: commands carried out, boxes
  // answered, states told.
  bool RunUntil(const std::function<bool()>& done) {
    // The bound is on the wall clock, while each pass moves the hand-driven clock.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      // Advancing a whole state interval per pass makes a state due at each Tick, so Home
      // Assistant hears the group's state without real waiting.
      rig.clock.AdvanceMs(CLuventoGroupGateway::kStateIntervalMs);
      groupGateway.Tick();
      rig.Settle();
      // One more request than so far ends the wait as soon as a box is asked, otherwise after 10
      // ms.
      boxes.WaitForRequests(boxes.Requests() + 1, 10ms);
    }
    // Checked once more so a condition met on the last pass still counts.
    return done();
  }
  bool HaSaw(const std::function<bool(const json&)>& state) {
    return RunUntil([&] {
      // Every state received so far is scanned, not only the latest, so a matching state followed
      // by another still passes.
      for (const auto& m : ha.Messages())
        if (m.topic == base + "/light/state" && state(json::parse(m.payload, nullptr, false))) return true;
      return false;
    });
  }

  // Members are built in this order because later ones use earlier ones (ha needs the broker's
  // port, the group service needs the rig); the gateway, last, is destroyed first.
  MosquittoBroker broker;
  LoopbackBoxServer boxes = LoopbackBoxServer::AnsweringAfter(0ms);
  PlayerRig rig;
  CLuventoGroupService groups{rig.doc, rig.host, rig.clock};
  CLuventoGroupGateway groupGateway{groups, rig.host, rig.clock};
  std::vector<CLuventoInstallation*> members;
  GUID gid;
  std::string base;
  MqttTestClient ha{broker.Port(), "home-assistant"};
  std::unique_ptr<CKelMqttGateway> gateway;
};

TEST_F(GroupMqttPeer, AGroupsCommandReachesEveryMembersBoxAndItsStateFollowsAMemberAlone) {
  // Announced as one light, its scenes the effects.
  ASSERT_TRUE(ha.WaitFor([](const auto& messages) {
    for (const auto& m : messages) {
      const json config = json::parse(m.payload, nullptr, false);
      if (m.topic.ends_with("/config") && config.value("name", "") == "Foyer")
        return config["effect_list"] == json::array({"Evening"}) && config["schema"] == "json";
    }
    return false;
  }));

  ASSERT_TRUE(ha.Publish(base + "/light/set", R"({"state":"ON","brightness":40})"));
  ASSERT_TRUE(RunUntil([&] {
    return LastSent(boxes, 1, "Lightness") == 40 && LastSent(boxes, 2, "Lightness") == 40 &&
           LastSent(boxes, 3, "Lightness") == 40;
  })) << boxes.Requests();
  EXPECT_TRUE(HaSaw([](const json& s) { return s.value("state", "") == "ON" && s.value("brightness", -1) == 40; }));

  // One member changed on its own: the group is still on, its lightness "mixed".
  ASSERT_TRUE(rig.doc.WriteValue(members[1]->GetDataPointByType(LuventoTypeLightness)->GetGid(), 70));
  // With member 2 at 70 and the others at 40 the group cannot report one brightness: it omits it
  // and names it in "mixed".
  EXPECT_TRUE(HaSaw([](const json& s) {
    return s.value("state", "") == "ON" && !s.contains("brightness") && s["mixed"] == json::array({"brightness"});
  })) << (ha.Messages().empty() ? "" : ha.Messages().back().payload);

  // A scene is an effect of the group's light.
  ASSERT_TRUE(ha.Publish(base + "/light/set", R"({"effect":"Evening"})"));
  EXPECT_TRUE(RunUntil([&] {
    return LastSent(boxes, 1, "Lightness") == 10 && LastSent(boxes, 2, "Lightness") == 20 &&
           LastSent(boxes, 3, "Lightness") == 30;
  }));
  const auto lines = rig.Texts();
  // The scene's line counts the installations it was carried to.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Scene \"Evening\" on Foyer: 3 installations"), lines.end());
  // The earlier group command's line is still in the list beside the scene's.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Group \"Foyer\": lightness 40 on 3 installations"), lines.end());
}

}  // namespace
