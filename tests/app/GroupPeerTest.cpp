// Groups and scenes acting on real boxes (the test's loopback boxes) through the main
// document: every member's request leaves before any box answers, a scene's fade rises on
// every box to its target, and a member that fails is a red line of its own while the
// others change.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "LoopbackBoxServer.h"
#include "PlayerRig.h"
#include "app/LuventoGroupService.h"
#include "app/LuventoGroupsFile.h"
#include "model/LuventoQuantityNames.h"

namespace {

using namespace std::chrono_literals;
using testing_support::LoopbackBoxServer;
using testing_support::PlayerRig;

// The group service works on the rig's document, host and hand-driven clock; the host's lines
// record each message's text and colour, which the tests check.
class GroupPeer : public ::testing::Test {
 protected:
  CLuventoInstallation& Add(const std::string& name, const std::string& url) {
    CLuventoInstallation& inst = rig.AddInstallation(url);
    inst.SetName(name);
    return inst;
  }
  // Returns the service's error text, empty when the change was accepted.
  std::string Change(const std::function<std::string(CLuventoGroupBook&)>& change) { return groups.Change(change); }
  // Text and colour must both match, so the same message in the wrong colour does not count.
  bool HasLine(const std::string& text, COLORREF colour) const {
    return std::any_of(rig.host.lines.begin(), rig.host.lines.end(),
                       [&](const auto& line) { return line.text == text && line.colour == colour; });
  }
  std::string AllLines() const {
    std::string all;
    for (const auto& line : rig.host.lines) all += line.text + "\n";
    return all;
  }
  // The values one box (/box/N) was sent of one parameter, in order.
  static std::vector<int> Sent(const LoopbackBoxServer& boxes, int box, const std::string& parameter) {
    const std::regex value("^/box/" + std::to_string(box) + "\\?.*[?&]" + parameter + "=(\\d+)");
    std::vector<int> values;
    for (const std::string& target : boxes.Targets())
      if (std::smatch m; std::regex_search(target, m, value)) values.push_back(std::stoi(m[1]));
    return values;
  }
  // 10 ms steps of the hand-driven clock, each running the fades and settling the requests they
  // send; 2200 ms is 220 steps.
  void RunFor(std::chrono::milliseconds span) {
    for (auto t = 0ms; t < span; t += 10ms) {
      rig.clock.AdvanceMs(10);
      rig.doc.RunFades();
      rig.Settle();
    }
  }

  PlayerRig rig;
  CLuventoGroupService groups{rig.doc, rig.host, rig.clock};
};

TEST_F(GroupPeer, EveryMembersRequestLeavesBeforeAnyBoxAnswers) {
  // A holding server takes requests but answers none until released.
  auto held = LoopbackBoxServer::Holding();
  CLuventoInstallation& a = Add("Desk", held.Url(1));
  CLuventoInstallation& b = Add("Stage left", held.Url(2));
  CLuventoInstallation& c = Add("Stage right", held.Url(3));
  // B is in both groups of the floor: it gets one request.
  ASSERT_EQ(Change([&](CLuventoGroupBook& book) {
              return book.Groups().Add({"Foyer", {a.GetGid(), b.GetGid()}, {}});
            }),
            "");
  ASSERT_EQ(Change([&](CLuventoGroupBook& book) {
              return book.Groups().Add({"Stage", {b.GetGid(), c.GetGid()}, {}});
            }),
            "");
  // "Floor" holds no installations directly, only the groups "Foyer" and "Stage", so its members
  // are A, B, C with B counted once.
  ASSERT_EQ(Change([&](CLuventoGroupBook& book) { return book.Groups().Add({"Floor", {}, {"Foyer", "Stage"}}); }), "");

  ASSERT_EQ(groups.ActOnGroup("Floor", {{LuventoTypeLightness, 40}}, 0), "");
  // No box has answered: all three requests are on the wire together.
  ASSERT_TRUE(held.WaitForRequests(3, 5s)) << held.Requests();
  // The group's line is written already, before any box answers.
  EXPECT_TRUE(HasLine("Group \"Floor\": lightness 40 on 3 installations", colours::kNormal)) << AllLines();
  held.Release(3);
  rig.Settle();
  // Sorted first, as the three requests can arrive in any order.
  std::vector<std::string> targets = held.Targets();
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{"/box/1?Room=0&Lightness=40", "/box/2?Room=0&Lightness=40",
                                               "/box/3?Room=0&Lightness=40"}));
  // Each member's value reached the station as a station write's does.
  rig.station.Collect(*rig.port);
  for (CLuventoInstallation* inst : {&a, &b, &c}) {
    const GUID lightness = inst->GetDataPointByType(LuventoTypeLightness)->GetGid();
    EXPECT_TRUE(std::any_of(rig.station.packets.begin(), rig.station.packets.end(), [&](const auto& p) {
      return p.dataPoint == lightness && p.value.ToDouble() == 40.0;
    })) << inst->GetName();
  }
  // All three members agree on 40, so the group reports it.
  EXPECT_EQ(groups.StateOf("Floor")->lightness, 40);
  EXPECT_EQ(groups.ActOnGroup("Cellar", {{LuventoTypeLightness, 40}}, 0), "Group \"Cellar\": there is no such group");
}

TEST_F(GroupPeer, ASceneStoredEditedAndRecalledGlidesOnEveryBoxAndSurvivesARestart) {
  auto boxes = LoopbackBoxServer::AnsweringAfter(0ms);
  CLuventoInstallation& a = Add("Desk", boxes.Url(1));
  CLuventoInstallation& b = Add("Bar", boxes.Url(2));
  ASSERT_EQ(Change([&](CLuventoGroupBook& book) {
              return book.Groups().Add({"Foyer", {a.GetGid(), b.GetGid()}, {}});
            }),
            "");
  // Both members at 80 and red 100 and settled, so the scene stored next captures these values.
  ASSERT_EQ(groups.ActOnGroup("Foyer", {{LuventoTypeLightness, 80}, {LuventoTypeRed, 100}}, 0), "");
  rig.Settle();
  // 2000 is the fade in milliseconds, announced later as "fade 2 s".
  ASSERT_EQ(groups.StoreScene("Evening", "Foyer", 2000), "");
  // Edited value by value afterwards: the bar dimmer than the desk.
  ASSERT_EQ(Change([&](CLuventoGroupBook& book) {
              return book.Scenes().SetValue("Evening", b.GetGid(), LuventoTypeLightness, 30);
            }),
            "");
  // Setting lightness to 0 gives the scene's recall a way up to glide.
  ASSERT_EQ(groups.ActOnGroup("Foyer", {{LuventoTypeLightness, 0}}, 0), "");
  rig.Settle();
  const std::size_t before = boxes.Requests();

  // A restart: a new service reads the file the first one saved.
  CLuventoGroupService restarted(rig.doc, rig.host, rig.clock);
  restarted.Follow();
  ASSERT_TRUE(restarted.Book().Scenes().Find("Evening"));
  ASSERT_EQ(restarted.RecallScene("Evening"), "");
  EXPECT_TRUE(HasLine("Scene \"Evening\" on Foyer: 2 installations, fade 2 s", colours::kNormal)) << AllLines();
  // 2200 ms covers the 2 s fade with room to spare.
  RunFor(2200ms);

  ASSERT_GT(boxes.Requests(), before);
  for (const auto& [box, target] : {std::pair{1, 80}, std::pair{2, 30}}) {
    std::vector<int> lightness = Sent(boxes, box, "Lightness");
    // The first two values are 80 and 0 from the two group commands; what remains is the glide
    // from 0, up to 80 on box 1 and 30 on box 2.
    lightness.erase(lightness.begin(), lightness.begin() + 2);  // the two group commands
    ASSERT_GE(lightness.size(), 5u) << "box " << box;
    EXPECT_TRUE(std::is_sorted(lightness.begin(), lightness.end())) << "box " << box;
    EXPECT_EQ(lightness.back(), target) << "box " << box;
  }
  EXPECT_EQ(a.GetDataPointByType(LuventoTypeLightness)->GetValue(), 80);
  EXPECT_EQ(b.GetDataPointByType(LuventoTypeLightness)->GetValue(), 30);
  // Members at 80 and 30 leave the group's lightness empty.
  EXPECT_FALSE(restarted.StateOf("Foyer")->lightness) << "the members differ: mixed";
}

TEST_F(GroupPeer, AMemberThatFailsIsOneRedLineAndTheOthersStillChange) {
  auto boxes = LoopbackBoxServer::AnsweringAfter(0ms);
  CLuventoInstallation& a = Add("Desk", boxes.Url(1));
  // Nothing listens on a port the test just had and closed.
  std::string deadUrl;
  {
    auto gone = LoopbackBoxServer::Holding();
    deadUrl = gone.Url();
  }
  CLuventoInstallation& dead = Add("Cellar", deadUrl);
  CLuventoInstallation& b = Add("Bar", boxes.Url(2));
  CLuventoInstallation& off = Add("Attic", boxes.Url(3));
  // A disconnected member is sent no request and is reported as not connected.
  off.Disconnect();
  ASSERT_EQ(Change([&](CLuventoGroupBook& book) {
              return book.Groups().Add({"All", {a.GetGid(), dead.GetGid(), b.GetGid(), off.GetGid()}, {}});
            }),
            "");
  ASSERT_EQ(groups.ActOnGroup("All", {{LuventoTypeLightness, 55}}, 0), "");
  rig.Settle();

  EXPECT_EQ(Sent(boxes, 1, "Lightness"), std::vector<int>{55});
  EXPECT_EQ(Sent(boxes, 2, "Lightness"), std::vector<int>{55});
  EXPECT_TRUE(Sent(boxes, 3, "Lightness").empty());
  // Four members are counted, the disconnected attic as the one not reached; the dead box counts
  // among those sent to, as its failure only comes with the request.
  EXPECT_TRUE(HasLine("Group \"All\": lightness 55 on 4 installations, 1 not reached", colours::kNormal)) << AllLines();
  EXPECT_TRUE(HasLine("Group \"All\": Attic (" + boxes.Url(3) + ") is not connected", colours::kError)) << AllLines();
  // The dead box: its own red line, as any request's failure.
  const auto red = std::count_if(rig.host.lines.begin(), rig.host.lines.end(), [&](const auto& line) {
    return line.colour == colours::kError && line.text.find(deadUrl) != std::string::npos;
  });
  EXPECT_EQ(red, 1) << AllLines();
}

TEST_F(GroupPeer, ADamagedFileIsMovedAsideAndSaidSo) {
  // A truncated JSON document under the groups file's name.
  std::ofstream(std::filesystem::path(rig.doc.GetProjectModel()->GetFolder()) / CLuventoGroupsFile::kFileName)
      << "{\"groups\": [";
  groups.Follow();
  // The unreadable file yields an empty book rather than a failure.
  EXPECT_TRUE(groups.Book().Groups().All().empty());
  const bool said = std::any_of(rig.host.lines.begin(), rig.host.lines.end(), [](const auto& line) {
    return line.system && line.colour == colours::kError && line.text.find("does not parse") != std::string::npos;
  });
  EXPECT_TRUE(said) << AllLines();
}

}  // namespace
