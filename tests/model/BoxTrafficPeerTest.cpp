// Box requests of several installations at once, against a real box (Apache) and a box
// of the test's own that answers only when released: nobody waits for a silent box,
// each installation keeps its order, a waiting request gives way to a newer one of its
// group, and cancelled requests are never answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BoxServerTest.h"
#include "LoopbackBoxServer.h"
#include "RecordingBoxHost.h"
#include "model/InstallationColour.h"
#include "model/LuventoInstallation.h"

namespace {

using testing_support::LoopbackBoxServer;
using testing_support::RecordingBoxHost;

struct Answer {
  std::string label;
  bool ok;
  std::vector<CLuventoBoxSentValue> sent;
};

class BoxTraffic : public testing_support::BoxServerTest {
 protected:
  // Stores the value and queues its request; the answer is recorded under the label.
  bool Write(CLuventoInstallation& inst, int type, double value, const std::string& label) {
    inst.GetDataPointByType(type)->SetValue(value);
    return inst.SendDataPoint(inst.GetDataPointByType(type)->GetGid(),
                              [this, label](bool ok, const std::vector<CLuventoBoxSentValue>& sent) {
                                answers.push_back({label, ok, sent});
                              });
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (const Answer& a : answers) labels.push_back(a.label);
    return labels;
  }

  RecordingBoxHost host;
  std::vector<Answer> answers;
};

TEST_F(BoxTraffic, ASilentBoxHoldsOnlyItsOwnInstallation) {
  auto silent = LoopbackBoxServer::Holding();
  CLuventoInstallation stuck(host), working(host);
  stuck.SetUrl(silent.Url());
  working.SetUrl(server->OpenUrl());
  ASSERT_TRUE(stuck.Connect());
  ASSERT_TRUE(working.Connect());
  std::size_t mark = server->Mark();

  ASSERT_TRUE(Write(stuck, LuventoTypeLightness, 10, "stuck"));
  ASSERT_TRUE(silent.WaitForRequests(1));
  ASSERT_TRUE(Write(working, LuventoTypeLightness, 20, "L"));
  ASSERT_TRUE(Write(working, LuventoTypeColorTemperature, 3000, "TK"));
  ASSERT_TRUE(Write(working, LuventoTypeAcv, 40, "ACV"));
  ASSERT_TRUE(host.DriveUntil([&] { return !working.IsIdle(); }, std::chrono::seconds(5)))
      << "the working box must not wait for the silent one";

  EXPECT_FALSE(stuck.IsIdle());
  EXPECT_EQ(Labels(), (std::vector<std::string>{"L", "TK", "ACV"})) << "answers in the order of the writes";
  auto lines = server->LinesSince(mark, 3);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Query(), "Room=0&Lightness=20");
  EXPECT_EQ(lines[1].Query(), "Room=0&TK=3000");
  EXPECT_EQ(lines[2].Query(), "Room=0&ACV=40");

  // Disconnecting cancels the request in flight: even when the box answers now, nobody
  // hears of it.
  stuck.Disconnect();
  silent.Release(1);
  host.DriveUntil([] { return true; }, std::chrono::milliseconds(300));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"L", "TK", "ACV"}));
  for (const auto& line : host.lines) EXPECT_EQ(line.text.find(silent.Url()), std::string::npos) << line.text;
}

TEST_F(BoxTraffic, AWaitingRequestGivesWayToANewerOneOfItsGroup) {
  auto slow = LoopbackBoxServer::Holding();
  CLuventoInstallation inst(host);
  inst.SetUrl(slow.Url());
  ASSERT_TRUE(inst.Connect());

  ASSERT_TRUE(Write(inst, LuventoTypeLightness, 10, "L10"));  // in flight
  ASSERT_TRUE(slow.WaitForRequests(1));
  ASSERT_TRUE(Write(inst, LuventoTypeLightness, 20, "L20"));  // waits
  ASSERT_TRUE(Write(inst, LuventoTypeRed, 70, "R70"));        // waits, another group
  ASSERT_TRUE(Write(inst, LuventoTypeLightness, 30, "L30"));  // removes L20, joins the end
  ASSERT_TRUE(Write(inst, LuventoTypeBlue, 5, "B5"));         // removes R70, joins the end, carries red 70 too
  slow.Release(10);
  ASSERT_TRUE(host.DriveUntil([&] { return !inst.IsIdle(); }));

  EXPECT_EQ(slow.Targets(), (std::vector<std::string>{"/box?Room=0&Lightness=10", "/box?Room=0&Lightness=30",
                                                       "/box?Room=0&R=70&G=0&B=5&W=0"}));
  // Lightness is answered once, for its last write, with the value the box got; red and
  // blue once each, with the colour request that carried both.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"L10", "L30", "R70", "B5"}));
  for (const Answer& a : answers) EXPECT_TRUE(a.ok) << a.label;
  ASSERT_EQ(answers[1].sent.size(), 1u);
  EXPECT_EQ(answers[1].sent[0].value, 30);
  ASSERT_EQ(answers[2].sent.size(), 4u);
  EXPECT_EQ(answers[2].sent[0].value, 70);
  EXPECT_EQ(answers[2].sent[2].value, 5);
}

// The box's last request carries the last write: a colour written after a colour
// temperature must reach the box after it, or the box ends in the wrong colour mode.
TEST_F(BoxTraffic, TheLastRequestTheBoxReceivesCarriesTheLastWrite) {
  auto slow = LoopbackBoxServer::Holding();
  CLuventoInstallation inst(host);
  inst.SetUrl(slow.Url());
  ASSERT_TRUE(inst.Connect());

  ASSERT_TRUE(Write(inst, LuventoTypeRed, 100, "R100"));  // in flight
  ASSERT_TRUE(slow.WaitForRequests(1));
  ASSERT_TRUE(Write(inst, LuventoTypeRed, 50, "R50"));
  ASSERT_TRUE(Write(inst, LuventoTypeColorTemperature, 3000, "TK"));
  ASSERT_TRUE(Write(inst, LuventoTypeRed, 0, "R0"));
  slow.Release(10);
  ASSERT_TRUE(host.DriveUntil([&] { return !inst.IsIdle(); }));

  EXPECT_EQ(slow.Targets(), (std::vector<std::string>{"/box?Room=0&R=100&G=0&B=0&W=0", "/box?Room=0&TK=3000",
                                                      "/box?Room=0&R=0&G=0&B=0&W=0"}));
  EXPECT_EQ(inst.GetLastColourType(), LuventoTypeRed) << "the editor's colour mode is the box's";
  EXPECT_EQ(Labels(), (std::vector<std::string>{"R100", "TK", "R0"}));
}

// A flood of writes behind a box that does not answer keeps one request per group and
// one answer per data point, however many writes were made.
TEST_F(BoxTraffic, WritesBehindAHeldBoxKeepOneAnswerPerDataPoint) {
  auto held = LoopbackBoxServer::Holding();
  CLuventoInstallation inst(host);
  inst.SetUrl(held.Url());
  ASSERT_TRUE(inst.Connect());
  ASSERT_TRUE(Write(inst, LuventoTypeLightness, 1, "first"));
  ASSERT_TRUE(held.WaitForRequests(1));
  constexpr int kWrites = 100000;
  const int types[] = {LuventoTypeRed, LuventoTypeGreen, LuventoTypeBlue, LuventoTypeLightness, LuventoTypeAcv};
  for (int i = 0; i < kWrites; ++i) {
    const int type = types[i % 5];
    ASSERT_TRUE(Write(inst, type, i % 101, std::to_string(type)));
  }
  held.Release(10);
  ASSERT_TRUE(host.DriveUntil([&] { return !inst.IsIdle(); }));

  EXPECT_EQ(held.Targets().size(), 4u) << "the first, then colour, lightness and ACV once each";
  ASSERT_EQ(answers.size(), 1u + 5u) << "one answer per written data point";
  for (const Answer& a : answers) {
    EXPECT_TRUE(a.ok) << a.label;
    // Each is answered with the last value written to it.
    if (a.label == "first") continue;
    const int type = std::stoi(a.label);
    int last = 0;
    for (int i = kWrites - 1; i >= 0; --i)
      if (types[i % 5] == type) {
        last = i % 101;
        break;
      }
    const std::optional<double> sent = SentValueOf(a.sent, type);
    ASSERT_TRUE(sent) << a.label;
    EXPECT_EQ(*sent, last) << a.label;
  }
}

// Requests wait for a free place in the program's own line, where no time-out runs: with
// two places and twenty boxes that each take 300 ms, a time-out of one second is enough
// for every one of them.
TEST_F(BoxTraffic, NoRequestTimesOutWhileItWaitsForAPlace) {
  auto slowBoxes = LoopbackBoxServer::AnsweringAfter(std::chrono::milliseconds(300));
  host.settings.maxBoxConnections = 2;
  host.settings.requestTimeoutMs = 1000;
  std::vector<std::unique_ptr<CLuventoInstallation>> boxes;
  for (int i = 0; i < 20; ++i) {
    boxes.push_back(std::make_unique<CLuventoInstallation>(host));
    boxes.back()->SetUrl(slowBoxes.Url(i));
    ASSERT_TRUE(boxes.back()->Connect());
    ASSERT_TRUE(Write(*boxes.back(), LuventoTypeLightness, i, "box " + std::to_string(i)));
  }
  ASSERT_TRUE(host.DriveUntil(
      [&] { return std::any_of(boxes.begin(), boxes.end(), [](const auto& b) { return !b->IsIdle(); }); },
      std::chrono::seconds(30)));

  ASSERT_EQ(answers.size(), 20u);
  for (const Answer& a : answers) EXPECT_TRUE(a.ok) << a.label;
  for (const auto& line : host.lines) EXPECT_EQ(line.text.find("Timeout"), std::string::npos) << line.text;
  EXPECT_EQ(slowBoxes.Requests(), 20u);
}

// A new address or new credentials while connected: the next request goes to the new box
// with the new user, on a session of its own (no cookie of the old box).
TEST_F(BoxTraffic, ANewAddressAndPasswordTakeEffectBeforeTheNextRequest) {
  CLuventoInstallation inst(host);
  inst.SetUrl(server->OpenUrl());
  inst.SetUserName("nobody");
  inst.SetPassword("wrong");
  ASSERT_TRUE(inst.Connect());
  std::size_t mark = server->Mark();
  ASSERT_TRUE(Write(inst, LuventoTypeLightness, 10, "old"));
  ASSERT_TRUE(Write(inst, LuventoTypeAcv, 10, "old"));
  ASSERT_TRUE(host.DriveUntil([&] { return !inst.IsIdle(); }));
  const auto before = server->LinesSince(mark, 2);
  ASSERT_EQ(before.size(), 2u);
  const std::string oldCookie = before[1].cookie;  // set by the first answer
  ASSERT_NE(oldCookie, "-");

  mark = server->Mark();
  inst.SetUrl(server->DigestUrl());
  inst.SetUserName(testing_support::BoxServer::kUser);
  inst.SetPassword(testing_support::BoxServer::kPassword);
  ASSERT_TRUE(Write(inst, LuventoTypeLightness, 20, "new"));
  ASSERT_TRUE(host.DriveUntil([&] { return !inst.IsIdle(); }));

  ASSERT_EQ(answers.size(), 3u);
  EXPECT_TRUE(answers[2].ok);
  const auto lines = server->LinesSince(mark, 2);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().Target(), "/secure/box?Room=0&Lightness=20");
  EXPECT_EQ(lines.back().status, 200);
  // Apache's log shows the header with its quotes escaped.
  EXPECT_NE(lines.back().authorization.find(std::string("username=\\\"") + testing_support::BoxServer::kUser),
            std::string::npos)
      << lines.back().authorization;
  for (const auto& line : lines) EXPECT_NE(line.cookie, oldCookie) << "the old box's cookie stays with the old session";
}

TEST_F(BoxTraffic, TooManyWaitingRequestsAreRefusedWithTheUrlInRed) {
  auto silent = LoopbackBoxServer::Holding();
  CLuventoInstallation inst(host);
  inst.SetUrl(silent.Url());
  ASSERT_TRUE(inst.Connect());
  std::size_t accepted = 0;
  for (int i = 0; i < 20; ++i) accepted += inst.SendRequest("Room=0&Raw=" + std::to_string(i)) ? 1 : 0;

  EXPECT_EQ(accepted, 1 + CLuventoBoxRequestQueue::kMaxWaiting);
  ASSERT_EQ(host.lines.size(), 20 - accepted);
  EXPECT_EQ(host.lines[0].text, "[" + silent.Url() + "]: the box is not answering; request dropped: GET Room=0&Raw=17");
  EXPECT_EQ(host.lines[0].colour, RGB(255, 0, 0));
}

}  // namespace

TEST_F(BoxTraffic, ARequestThatFailsMarksTheInstallationUntilOneSucceeds) {
  auto held = LoopbackBoxServer::Holding();
  host.settings.requestTimeoutMs = 300;
  CLuventoInstallation inst(host);
  inst.SetUrl(held.Url());
  ASSERT_TRUE(inst.Connect());
  EXPECT_FALSE(inst.LastRequestFailed());

  ASSERT_TRUE(Write(inst, LuventoTypeLightness, 10, "timed out"));
  ASSERT_TRUE(host.DriveUntil([&] { return !inst.IsIdle(); }, std::chrono::seconds(5)));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].ok);
  EXPECT_TRUE(inst.LastRequestFailed());
  // Kept for those who show the box (the control page): the red line as the list got it.
  const std::string red = inst.GetLastRedLine();
  EXPECT_EQ(red.rfind("[" + held.Url() + "]: ", 0), 0u) << red;

  // The box answers again (the timed-out request went with its closed connection).
  held.Release(1);
  ASSERT_TRUE(Write(inst, LuventoTypeLightness, 20, "answered"));
  ASSERT_TRUE(host.DriveUntil([&] { return !inst.IsIdle(); }, std::chrono::seconds(5)));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[1].ok);
  EXPECT_FALSE(inst.LastRequestFailed());
  EXPECT_EQ(inst.GetLastRedLine(), red) << "the last red line stays until the next one";
}

// What the box took is what the installation shows: a value typed and not written
// changes nothing there.
TEST_F(BoxTraffic, TheShownColourIsWhatTheBoxTookNotWhatWasTyped) {
  CLuventoInstallation inst(host);
  inst.SetUrl(server->OpenUrl());
  ASSERT_TRUE(inst.Connect());
  ASSERT_TRUE(Write(inst, LuventoTypeLightness, 100, "L"));
  ASSERT_TRUE(Write(inst, LuventoTypeRed, 100, "R"));
  ASSERT_TRUE(host.DriveUntil([&] { return answers.size() < 2; }));
  EXPECT_EQ(ColourOf(inst), (InstallationColour{255, 0, 0}));
  inst.GetDataPointByType(LuventoTypeGreen)->SetValue(100);  // typed, not written
  EXPECT_EQ(ColourOf(inst), (InstallationColour{255, 0, 0}));
  ASSERT_TRUE(Write(inst, LuventoTypeGreen, 100, "G"));
  ASSERT_TRUE(host.DriveUntil([&] { return answers.size() < 3; }));
  EXPECT_EQ(ColourOf(inst).green, 255) << "written, it shows";
}
