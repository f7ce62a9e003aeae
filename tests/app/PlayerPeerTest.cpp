// The sequence player driving a real HTTP server that stands in for the box: which
// requests a step makes, what reaches the station and the views, and when nothing plays.
#include <gtest/gtest.h>

#include "BoxServer.h"
#include "PlayerRig.h"

namespace {

using testing_support::BoxServer;
using testing_support::PlayerRig;
using testing_support::ValuePacket;

// One BoxServer is shared by the whole suite, and each test gets a fresh PlayerRig; mark is the
// server's log position, so Queries sees only the requests made after it.
class Player : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new BoxServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  // Starts a sequence of the given lines on the installation and runs the timer until
  // its first step has played (every step here waits one second).
  void PlayFirstStep(CLuventoInstallation& inst, const std::string& lines) {
    // Each line is one step of semicolon-separated fields whose last field is the wait in seconds.
    rig.WriteSequence("seq", lines);
    ASSERT_TRUE(rig.WriteStartSwitch(inst, "seq", 1));
    // The mark is taken after the start switch is sent and the host lines are cleared, so only
    // what the first step causes is counted.
    mark = server->Mark();
    rig.host.lines.clear();
    rig.RunTimer(1000);
  }
  std::vector<std::string> Queries(std::size_t expected) {
    std::vector<std::string> out;
    // Reads exactly the expected number of requests logged since the mark and keeps their query
    // strings.
    for (const auto& line : server->LinesSince(mark, expected)) out.push_back(line.Query());
    return out;
  }
  GUID Gid(CLuventoInstallation& inst, int type) { return inst.GetDataPointByType(type)->GetGid(); }
  // (data point, value) of every value packet; each must be code 1, status 192, a 32-bit integer.
  std::vector<std::pair<GUID, std::int32_t>> Reported() {
    std::vector<std::pair<GUID, std::int32_t>> out;
    for (const ValuePacket& p : rig.station.packets) {
      EXPECT_EQ(p.code, 1);
      EXPECT_EQ(p.status, 192);
      EXPECT_EQ(p.value.GetType(), Variant::Type::Int32);
      // A value of the wrong type is recorded as -999, so the comparison fails visibly as well as
      // the type check above.
      out.push_back({p.dataPoint, p.value.GetType() == Variant::Type::Int32 ? p.value.Int32() : -999});
    }
    return out;
  }
  std::vector<GUID> Updated() {
    std::vector<GUID> out;
    // RecordingViews keeps only data-point-changed updates, and each must carry type 50; the
    // second GUID is the data point that changed.
    for (const auto& u : rig.views.updates) {
      EXPECT_EQ(u.type, 50);
      out.push_back(u.second);
    }
    return out;
  }

  static BoxServer* server;
  PlayerRig rig;
  std::size_t mark = 0;
};
// The suite's server starts null and is only valid between SetUpTestSuite and TearDownTestSuite.
BoxServer* Player::server = nullptr;

TEST_F(Player, ColourStepSendsTheGroupThenReportsFourValuesThenUpdatesFourDataPoints) {
  CLuventoInstallation& inst = rig.AddInstallation(server->OpenUrl());
  inst.SetRoom(3);
  // The channels of other rules in the same step are ignored.
  PlayFirstStep(inst, "100;50;0;20;40;3000;60;300;300;1\n");
  // R, G, B and W come from the first four fields, and Room=3 comes from SetRoom; the other fields
  // of the step (40, 3000, 60, 300, 300) are not sent.
  EXPECT_EQ(Queries(1), std::vector<std::string>{"Room=3&R=100&G=50&B=0&W=20"});
  using P = std::pair<GUID, std::int32_t>;
  // The four values are reported on the data points of types 1 to 4, in the same R, G, B, W order
  // as the query.
  EXPECT_EQ(Reported(), (std::vector<P>{{Gid(inst, 1), 100}, {Gid(inst, 2), 50}, {Gid(inst, 3), 0}, {Gid(inst, 4), 20}}));
  EXPECT_EQ(Updated(), (std::vector<GUID>{Gid(inst, 1), Gid(inst, 2), Gid(inst, 3), Gid(inst, 4)}));
  for (const auto& u : rig.views.updates) EXPECT_EQ(u.first, inst.GetGid());
  // ACV stays 0 even though the step's fifth field is 40.
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeAcv)->GetValue(), 0);
  EXPECT_EQ(rig.doc.GetRunningSequenceAt(0)->GetStepIndex(), 1);
}

TEST_F(Player, XyStepReportsTheValuesTheDataPointsClampedTo) {
  CLuventoInstallation& inst = rig.AddInstallation(server->OpenUrl());
  inst.SetAllRooms(true);
  PlayFirstStep(inst, ";;;;;;;100;1000;1\n");
  // With SetAllRooms no Room is sent; X of 100 is raised to 150 and Y of 1000 is lowered to 700,
  // and these clamped values are both sent and reported.
  EXPECT_EQ(Queries(1), std::vector<std::string>{"X=150&Y=700"});
  using P = std::pair<GUID, std::int32_t>;
  EXPECT_EQ(Reported(), (std::vector<P>{{Gid(inst, 8), 150}, {Gid(inst, 9), 700}}));
  EXPECT_EQ(Updated(), (std::vector<GUID>{Gid(inst, 8), Gid(inst, 9)}));
}

TEST_F(Player, ColourTemperatureAndLightnessMakeTwoRequestsAndTheSecondGoesOutAfterAFirstRefusal) {
  CLuventoInstallation& inst = rig.AddInstallation(server->OpenUrl());
  PlayFirstStep(inst, ";;;;;4000;80;;;1\n");
  // Without SetRoom the room is 0; the colour temperature and the lightness go out as separate
  // requests, in that order.
  EXPECT_EQ(Queries(2), (std::vector<std::string>{"Room=0&TK=4000", "Room=0&Lightness=80"}));
  using P = std::pair<GUID, std::int32_t>;
  EXPECT_EQ(Reported(), (std::vector<P>{{Gid(inst, 5), 4000}, {Gid(inst, 7), 80}}));
  EXPECT_EQ(Updated(), (std::vector<GUID>{Gid(inst, 5), Gid(inst, 7)}));

  // Without the write right the colour temperature is not sent; the lightness still is.
  inst.GetDataPointByType(LuventoTypeColorTemperature)->SetAccess(AccessRead);
  rig.station.packets.clear();
  rig.views.updates.clear();
  mark = server->Mark();
  rig.RunTimer(1000);
  // Within the next 1000 ms the single step plays again; only the lightness request goes out, and
  // the colour temperature keeps the 4000 from the first play.
  EXPECT_EQ(Queries(1), std::vector<std::string>{"Room=0&Lightness=80"});
  EXPECT_EQ(Reported(), (std::vector<P>{{Gid(inst, 7), 80}}));
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeColorTemperature)->GetValue(), 4000);
}

TEST_F(Player, AFailedAcvRequestStillUpdatesTheViewsAndAdvances) {
  // Nobody listens on a free loopback port, so the step's request fails.
  CLuventoInstallation& inst = rig.AddInstallation("http://127.0.0.1:" + std::to_string(testing_support::FreeLoopbackPort()) + "/box");
  PlayFirstStep(inst, ";;;;35;;80;;;1\n;;;;36;;;;;1\n");
  ASSERT_EQ(rig.host.lines.size(), 1u);
  // The failure is logged once, as a red host line.
  EXPECT_EQ(rig.host.lines[0].colour, RGB(255, 0, 0));
  EXPECT_TRUE(rig.station.packets.empty());
  EXPECT_EQ(Updated(), std::vector<GUID>{Gid(inst, 6)});
  // ACV holds 35 and the view is still updated, but no packet reaches the station, and the step's
  // lightness of 80 is never applied.
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeAcv)->GetValue(), 35);
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeLightness)->GetValue(), 0);
  EXPECT_EQ(rig.doc.GetRunningSequenceAt(0)->GetStepIndex(), 1);
}

TEST_F(Player, AStepOfRedAloneSendsNothingButItsWaitCounts) {
  CLuventoInstallation& inst = rig.AddInstallation(server->OpenUrl());
  rig.WriteSequence("seq", "100;;;;;;;;;2\n;;;;;;55;;;3\n");
  ASSERT_TRUE(rig.WriteStartSwitch(inst, "seq", 1));
  mark = server->Mark();
  rig.RunTimer(2000);
  // The red-only step played at 2000 ms and sent nothing, but the index still moved to 1.
  EXPECT_EQ(rig.doc.GetRunningSequenceAt(0)->GetStepIndex(), 1);
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeRed)->GetValue(), 0);
  // The second step waits 3 s after the first, which played at 2000 ms; at 4950 ms it has not
  // played yet, and the 50 ms tick to 5000 ms plays it.
  rig.RunTimer(2950);
  EXPECT_EQ(rig.doc.GetRunningSequenceAt(0)->GetStepIndex(), 1);
  rig.RunTimer(50);
  EXPECT_EQ(Queries(1), std::vector<std::string>{"Room=0&Lightness=55"});
  // One view update in all, so the red-only step produced none.
  EXPECT_EQ(rig.views.updates.size(), 1u);
}

TEST_F(Player, OneDisconnectedInstallationHoldsEverySequence) {
  CLuventoInstallation& a = rig.AddInstallation(server->OpenUrl());
  CLuventoInstallation& b = rig.AddInstallation(server->OpenUrl());
  rig.WriteSequence("seq", ";;;;;;10;;;1\n;;;;;;20;;;1\n");
  ASSERT_TRUE(rig.WriteStartSwitch(a, "seq", 1));
  ASSERT_TRUE(rig.WriteStartSwitch(b, "seq", 1));
  b.Disconnect();
  mark = server->Mark();
  // With b offline neither sequence advances in 5000 ms, including a's on the connected
  // installation.
  rig.RunTimer(5000);
  EXPECT_EQ(rig.doc.GetRunningSequenceAt(0)->GetStepIndex(), 0);
  EXPECT_EQ(rig.doc.GetRunningSequenceAt(1)->GetStepIndex(), 0);
  // Back online: the overdue first steps play on the next tick, once each.
  ASSERT_TRUE(b.Connect());
  // A single tick after reconnecting plays both overdue first steps, one request each, and each
  // index becomes 1.
  rig.RunTimer(50);
  EXPECT_EQ(Queries(2), (std::vector<std::string>{"Room=0&Lightness=10", "Room=0&Lightness=10"}));
  EXPECT_EQ(rig.doc.GetRunningSequenceAt(0)->GetStepIndex(), 1);
  EXPECT_EQ(rig.doc.GetRunningSequenceAt(1)->GetStepIndex(), 1);
}

TEST_F(Player, ADeletedInstallationStopsItsSequenceSilently) {
  CLuventoInstallation& keep = rig.AddInstallation(server->OpenUrl());
  CLuventoInstallation& gone = rig.AddInstallation(server->OpenUrl());
  rig.WriteSequence("seq", ";;;;;;10;;;1\n");
  ASSERT_TRUE(rig.WriteStartSwitch(keep, "seq", 1));
  ASSERT_TRUE(rig.WriteStartSwitch(gone, "seq", 1));
  // The removed installation's sequence stays in the running list, as the count of 2 below shows,
  // but it is stopped.
  ASSERT_TRUE(rig.doc.GetInstallations().Remove(gone.GetGid()));
  rig.host.lines.clear();
  mark = server->Mark();
  rig.RunTimer(1000);
  // Only the remaining installation sends a request; the stopped sequence adds neither a request
  // nor a host line.
  EXPECT_EQ(Queries(1), std::vector<std::string>{"Room=0&Lightness=10"});
  ASSERT_EQ(rig.host.lines.size(), 1u);  // the request of the remaining installation
  ASSERT_EQ(rig.doc.GetRunningSequenceCount(), 2);
  EXPECT_FALSE(rig.doc.GetRunningSequenceAt(1)->IsRunning());
  EXPECT_TRUE(rig.doc.GetRunningSequenceAt(0)->IsRunning());
}

}  // namespace
