// The control page's rules that need no server: which settings may serve, how failed
// log-ins are slowed down, how sessions end, and how a slow page catches up.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ReadFile.h"
#include "TempDir.h"
#include "model/LuventoDataPoint.h"
#include "suite/KelAPacket.h"
#include "suite/KelAPacketValue.h"
#include "suite/SuiteIds.h"
#include "web/KelWebClients.h"
#include "web/KelWebConnections.h"
#include "web/KelWebLoginThrottle.h"
#include "web/KelWebPage.h"
#include "web/KelWebSessions.h"
#include "web/KelWebSettings.h"

using namespace std::chrono_literals;

TEST(WebSettings, PlainHttpOnlyOnLoopbackAndTlsNeedsBothFiles) {
  struct Case {
    const char* address;
    const char* cert;
    const char* key;
    bool served;
  } cases[] = {
      {"127.0.0.1", "", "", true},
      {"127.0.0.2", "", "", true},
      {"::1", "", "", true},
      {"0.0.0.0", "", "", false},
      {"192.168.1.20", "", "", false},
      {"::", "", "", false},
      {"::ffff:127.0.0.1", "", "", false},  // mapped: reached from the network on a dual stack
      {"0.0.0.0", "/c.pem", "/k.pem", true},
      {"0.0.0.0", "/c.pem", "", false},
      {"localhost", "", "", false},  // names are not resolved: what is bound must be plain
  };
  for (const Case& c : cases) {
    CKelWebSettings s;
    s.bindAddress = c.address;
    s.certFile = c.cert;
    s.keyFile = c.key;
    EXPECT_EQ(!s.Refusal().has_value(), c.served) << c.address << " " << c.cert << " " << c.key;
  }
}

// Each attempt is counted when it arrives, whatever its password turns out to be.
TEST(WebLoginThrottle, TheTenthAttemptInARowWaitsAndTheWaitDoubles) {
  ManualClock clock;
  CKelWebLoginThrottle throttle(clock);
  for (int i = 1; i <= CKelWebLoginThrottle::kFreeFailures; ++i) {
    const auto attempt = throttle.Begin("ann", "10.0.0.1");
    EXPECT_EQ(attempt.waitMs, 0u) << i;
    EXPECT_EQ(attempt.inARow, i);
  }
  EXPECT_EQ(throttle.Begin("ann", "10.0.0.1").waitMs, 1000u);
  clock.AdvanceMs(400);
  EXPECT_EQ(throttle.Begin("ann", "10.0.0.1").waitMs, 600u) << "a refused attempt does not restart the wait";
  clock.AdvanceMs(600);
  EXPECT_EQ(throttle.Begin("ann", "10.0.0.1").inARow, 10);
  EXPECT_EQ(throttle.Begin("ann", "10.0.0.1").waitMs, 2000u);
  for (int i = 0; i < 60; ++i) {
    clock.AdvanceMs(CKelWebLoginThrottle::kMaxWaitMs);
    throttle.Begin("ann", "10.0.0.1");
  }
  EXPECT_EQ(throttle.Begin("ann", "10.0.0.1").waitMs, CKelWebLoginThrottle::kMaxWaitMs);
}

// Who waits once a name, an address or both have failed: a name guessed from one place
// stays usable from a place that never failed; an address spraying one password over
// many names waits even though it logs in with a name of its own in between.
TEST(WebLoginThrottle, WaitsBindTheSourceThatFailed) {
  ManualClock clock;
  CKelWebLoginThrottle throttle(clock);
  for (int i = 0; i < CKelWebLoginThrottle::kFreeFailures; ++i) throttle.Begin("ann", "10.0.0.1");
  for (int i = 0; i < CKelWebLoginThrottle::kFreeFailures; ++i) throttle.Begin("ann", "2001:db8:1:2::7");
  struct Case {
    const char* user;
    const char* address;
    bool waits;
  } cases[] = {
      {"ann", "10.0.0.1", true},
      {"ann", "10.0.0.2", false},             // never failed: the real Ann elsewhere
      {"bob", "10.0.0.1", false},             // the address is below its own bound
      {"ann", "2001:db8:1:2:ffff::1", true},  // the same /64
      {"ann", "2001:db8:1:3::7", false},      // another /64
  };
  for (const Case& c : cases)
    EXPECT_EQ(throttle.Begin(c.user, c.address).waitMs > 0, c.waits) << c.user << " from " << c.address;
  // Once 10.0.0.2 has failed (with any name), Ann's wait binds it too.
  throttle.Begin("bob", "10.0.0.2");
  EXPECT_GT(throttle.Begin("ann", "10.0.0.2").waitMs, 0u);

  // Spraying from 10.0.0.9, with the sprayer's own good log-in in between.
  for (int i = 0; i < CKelWebLoginThrottle::kFreeFailuresPerAddress; ++i) {
    if (i == 5) {
      ASSERT_EQ(throttle.Begin("viv", "10.0.0.9").waitMs, 0u);
      throttle.Succeeded("viv", "10.0.0.9");
    }
    EXPECT_EQ(throttle.Begin("name" + std::to_string(i), "10.0.0.9").waitMs, 0u) << i;
  }
  EXPECT_GT(throttle.Begin("one-more", "10.0.0.9").waitMs, 0u);
}

// A good log-in takes back its own attempt and clears its own pair only: the failures of
// the same name from elsewhere still count.
TEST(WebLoginThrottle, AGoodLogInClearsOnlyItsOwnCount) {
  ManualClock clock;
  CKelWebLoginThrottle throttle(clock);
  for (int i = 0; i < 4; ++i) throttle.Begin("ann", "10.0.0.1");
  for (int i = 0; i < 4; ++i) throttle.Begin("ann", "10.0.0.2");
  ASSERT_EQ(throttle.Begin("ann", "10.0.0.1").waitMs, 0u);
  throttle.Succeeded("ann", "10.0.0.1");
  EXPECT_EQ(throttle.Begin("ann", "10.0.0.2").inARow, 9) << "the failures of the name from elsewhere remain";
  EXPECT_GT(throttle.Begin("ann", "10.0.0.2").waitMs, 0u);
  for (int i = 0; i < 8; ++i) throttle.Begin("bob", "10.0.0.3");
  ASSERT_EQ(throttle.Begin("bob", "10.0.0.3").waitMs, 0u);
  throttle.Succeeded("bob", "10.0.0.3");
  EXPECT_EQ(throttle.Begin("carl", "10.0.0.3").inARow, 9) << "the address keeps its failures";
}

TEST(WebLoginThrottle, RecordsAreForgottenAndBounded) {
  ManualClock clock;
  CKelWebLoginThrottle throttle(clock);
  bool forgot = false;
  for (std::size_t i = 0; i < CKelWebLoginThrottle::kMaxTracked; ++i)
    forgot |= throttle.Begin("n" + std::to_string(i), "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250))
                  .forgot;
  EXPECT_TRUE(forgot);
  EXPECT_EQ(throttle.Tracked(), CKelWebLoginThrottle::kMaxTracked);
  for (int i = 0; i < CKelWebLoginThrottle::kFreeFailures; ++i) throttle.Begin("ann", "10.0.0.1");
  clock.AdvanceMs(CKelWebLoginThrottle::kForgetAfterMs);
  EXPECT_EQ(throttle.Begin("ann", "10.0.0.1").waitMs, 0u);
  EXPECT_EQ(throttle.Tracked(), 3u) << "only the records of the attempt just made";
}

TEST(WebSessions, EndAfterIdlingAndKeepAliveWhileUsed) {
  ManualClock clock;
  CKelWebSessions sessions(clock);
  const std::string token = sessions.Open({"ann", true});
  EXPECT_EQ(token.size(), 64u);
  EXPECT_NE(sessions.Open({"ann", true}), token);
  clock.AdvanceMs(CKelWebSessions::kIdleLimitMs - 1);
  ASSERT_TRUE(sessions.Find(token));
  EXPECT_EQ(sessions.Find(token)->user, "ann");
  clock.AdvanceMs(CKelWebSessions::kIdleLimitMs - 1);
  EXPECT_TRUE(sessions.Find(token));  // used just now: still alive
  clock.AdvanceMs(CKelWebSessions::kIdleLimitMs + 1);
  EXPECT_FALSE(sessions.Find(token));
  const std::string other = sessions.Open({"bob", false});
  sessions.Close(other);
  EXPECT_FALSE(sessions.Find(other));
}

// The system time set back or forward an hour (by hand, or NTP after a boot) ends no
// session and neither lifts nor stretches a log-in wait: both count steady time.
class WebRulesAcrossAClockJump : public ::testing::TestWithParam<int> {
 protected:
  void Jump() {
    const std::int64_t by = GetParam() * 3600LL * static_cast<std::int64_t>(filetime::kPerSecond);
    clock.Set(static_cast<FileTime>(static_cast<std::int64_t>(clock.Now()) + by));
  }
  ManualClock clock;
};

TEST_P(WebRulesAcrossAClockJump, SessionsAndWaitsKeepTheirLength) {
  CKelWebSessions sessions(clock);
  const std::string token = sessions.Open({"ann", true});
  CKelWebLoginThrottle throttle(clock);
  for (int i = 0; i < CKelWebLoginThrottle::kFreeFailures; ++i) throttle.Begin("ann", "10.0.0.1");
  clock.AdvanceMs(400);
  Jump();
  EXPECT_TRUE(sessions.Find(token)) << "the session lives on";
  EXPECT_EQ(throttle.Begin("ann", "10.0.0.1").waitMs, 600u) << "the wait neither ends nor grows";
  clock.AdvanceMs(CKelWebSessions::kIdleLimitMs + 1);
  EXPECT_FALSE(sessions.Find(token)) << "idle for the limit of steady time";
  EXPECT_EQ(throttle.Begin("ann", "10.0.0.1").waitMs, 0u);
}

INSTANTIATE_TEST_SUITE_P(Hours, WebRulesAcrossAClockJump, ::testing::Values(-1, 1), [](const auto& info) {
  return info.param < 0 ? std::string("Back") : std::string("Forward");
});

// A session used every hour still ends a week after its log-in.
TEST(WebSessions, EndAWeekAfterTheLogInHoweverOftenUsed) {
  ManualClock clock;
  CKelWebSessions sessions(clock);
  const std::string token = sessions.Open({"ann", true});
  for (std::uint64_t used = 0; used + 3600000 < CKelWebSessions::kAbsoluteLimitMs; used += 3600000) {
    ASSERT_TRUE(sessions.Find(token)) << used;
    clock.AdvanceMs(3600000);
  }
  clock.AdvanceMs(3600000 + 1);
  EXPECT_FALSE(sessions.Find(token));
}

// A user logging in again and again ends only that user's own oldest sessions.
TEST(WebSessions, BeyondAUsersBoundTheUsersOwnOldestEnds) {
  ManualClock clock;
  CKelWebSessions sessions(clock);
  const std::string other = sessions.Open({"operator", true});
  std::vector<std::string> viv;
  bool evicted = false;
  for (std::size_t i = 0; i < CKelWebSessions::kMaxPerUser; ++i) {
    clock.AdvanceMs(1);
    viv.push_back(sessions.Open({"viv", false}, "", &evicted));
    EXPECT_FALSE(evicted);
  }
  sessions.Find(viv[0]);  // used lately, but still the oldest log-in
  for (int i = 0; i < 4000; ++i) sessions.Open({"viv", false}, "", &evicted);
  EXPECT_TRUE(evicted);
  EXPECT_TRUE(sessions.Find(other));
  EXPECT_FALSE(sessions.Find(viv[0]));
}

// The users file changed: who is gone or has a new password is logged out, who lost the
// edit right only watches from now on.
TEST(WebSessions, FollowTheUsersAsTheyAreNow) {
  ManualClock clock;
  CKelWebSessions sessions(clock);
  const std::string ann = sessions.Open({"ann", true}, "hash-a");
  const std::string bob = sessions.Open({"bob", true}, "hash-b");
  const std::string carl = sessions.Open({"carl", true}, "hash-c");
  const std::string dora = sessions.Open({"dora", false}, "hash-d");
  const auto revision =
      sessions.Revise({{"bob", {"hash-b2", true}}, {"carl", {"hash-c", false}}, {"dora", {"hash-d", false}}});
  EXPECT_EQ(std::set<std::string>(revision.ended.begin(), revision.ended.end()),
            (std::set<std::string>{CKelWebSessions::SessionId(ann), CKelWebSessions::SessionId(bob)}));
  EXPECT_EQ(revision.downgraded, std::vector<std::string>{CKelWebSessions::SessionId(carl)});
  EXPECT_FALSE(sessions.Find(ann));
  EXPECT_FALSE(sessions.Find(bob));
  EXPECT_FALSE(sessions.Find(carl)->mayEdit);
  EXPECT_TRUE(sessions.Find(dora));
}

TEST(WebClients, APageStartsWithTheProjectAndOneThatFallsBehindGetsItAgain) {
  CKelWebClients clients;
  auto page = clients.Add("token");
  ASSERT_TRUE(page);
  int snapshots = 0;
  auto snapshot = [&] {
    ++snapshots;
    return std::string(R"({"installations":[]})");
  };
  // The whole project comes with a heartbeat, which says how long the stream stays silent
  // at most; a silent stream sends one after that time.
  const std::string heartbeat = "event: heartbeat\ndata: {\"everyMs\":0}\n\n";
  EXPECT_EQ(page->Next(0ms, snapshot), "event: snapshot\ndata: {\"installations\":[]}\n\n" + heartbeat);
  clients.Broadcast({"value", R"({"v":1})"});
  EXPECT_EQ(page->Next(0ms, snapshot), "event: value\ndata: {\"v\":1}\n\n");
  EXPECT_EQ(page->Next(0ms, snapshot), heartbeat);
  for (std::size_t i = 0; i <= CKelWebClient::kMaxQueued; ++i) clients.Broadcast({"value", "{}"});
  EXPECT_EQ(page->Resent(), 1u);
  EXPECT_EQ(page->Next(0ms, snapshot).rfind("event: snapshot\n", 0), 0u);
  EXPECT_EQ(snapshots, 2);
  EXPECT_EQ(page->Next(0ms, snapshot), heartbeat);
  clients.CloseSession("token");
  EXPECT_EQ(page->Next(0ms, snapshot), "");
  clients.Remove(page);
  EXPECT_EQ(clients.Count(), 0u);
}

TEST(WebPage, PageAndScriptStayWithinOneHundredKilobytesCompressed) {
  std::string all = std::string(kWebIndexHtml, kWebIndexHtmlSize) + std::string(kWebAppJs, kWebAppJsSize) +
                    std::string(kWebAppCss, kWebAppCssSize);
  uLongf size = compressBound(all.size());
  std::string packed(size, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(all.data()),
                      all.size(), 9),
            Z_OK);
  EXPECT_LT(size, 100u * 1024);
  // Nothing from the internet: no address of another site in the page or its script.
  for (const char* outside : {"http://", "https://", "//cdn", "fonts.googleapis"})
    EXPECT_EQ(all.find(outside), std::string::npos) << outside;
}

TEST(WebProjectView, AValueReportUpdatesTheValueAndTheSwatchOthersAreIgnored) {
  const GUID project = CoCreateGuid(), inst = CoCreateGuid(), red = CoCreateGuid(), lightness = CoCreateGuid();
  CKelWebProjectView view(project, {{inst,
                                     "Foyer",
                                     {{red, LuventoTypeRed, "Red", 0, 100, true, Variant(0.0)},
                                      {lightness, LuventoTypeLightness, "Lightness", 0, 100, true, Variant(100.0)}}}});
  auto report = [&](const GUID& point, double value) {
    auto v = MakeCom<CKelAPacketValue>();
    v->put_Value(Variant(value));
    auto p = MakeCom<CKelAPacket>();
    p->put_Kind(suite::kDataPoint);
    p->put_Code(1);
    p->put_DataPoint(point);
    p->put_Value(Variant(ComPtr<IUnknown>(static_cast<IKelAPacketValue*>(v.Get()))));
    return view.Apply(p.Get());
  };
  auto events = report(red, 100);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "value");
  auto data = nlohmann::json::parse(events[0].data);
  EXPECT_EQ(data["dataPoint"], red.ToString36());
  EXPECT_EQ(data["value"], 100.0);
  EXPECT_EQ(data["swatch"], "#ff0000");
  EXPECT_TRUE(report(CoCreateGuid(), 5).empty());  // not a data point of this project
  auto snapshot = nlohmann::json::parse(*view.Snapshot());
  EXPECT_EQ(snapshot["installations"][0]["dataPoints"][0]["value"], 100.0);
  EXPECT_EQ(snapshot["installations"][0]["availability"], "not connected");
  ASSERT_TRUE(view.SetAvailability(inst, KelWebAvailability::NotAnswering, "[http://box]: timeout"));
  EXPECT_FALSE(view.SetAvailability(inst, KelWebAvailability::NotAnswering, "[http://box]: timeout"));
  EXPECT_EQ(nlohmann::json::parse(*view.Snapshot())["installations"][0]["lastError"], "[http://box]: timeout");
  EXPECT_EQ(nlohmann::json::parse(*view.Snapshot())["installations"][0]["lastErrorPast"], false);
  // The box answers again: the red line stays, marked as past.
  auto back = view.SetAvailability(inst, KelWebAvailability::Online, "[http://box]: timeout");
  ASSERT_TRUE(back);
  EXPECT_EQ(nlohmann::json::parse(back->data)["lastErrorPast"], true);
  EXPECT_EQ(nlohmann::json::parse(*view.Snapshot())["installations"][0]["lastErrorPast"], true);
}

// The windowed editor adds an installation while pages are open: the ones that were there
// keep what the page showed of their boxes; the new one is "not connected". The swatch
// follows the colour kind the program last sent (here a colour temperature), not the
// channels.
TEST(WebProjectView, AChangeOfInstallationsKeepsWhatTheBoxesShowed) {
  const GUID project = CoCreateGuid(), foyer = CoCreateGuid(), hall = CoCreateGuid();
  const GUID red = CoCreateGuid(), kelvin = CoCreateGuid(), lightness = CoCreateGuid();
  const CKelWebInstallation warm{foyer,
                                 "Foyer",
                                 {{red, LuventoTypeRed, "Red", 0, 100, true, Variant(100.0)},
                                  {kelvin, LuventoTypeColorTemperature, "TK", 2700, 6500, true, Variant(2700.0)},
                                  {lightness, LuventoTypeLightness, "Lightness", 0, 100, true, Variant(100.0)}},
                                 LuventoTypeColorTemperature};
  CKelWebInstallation channels = warm;
  channels.lastColourType = LuventoTypeRed;
  EXPECT_EQ(nlohmann::json::parse(*CKelWebProjectView(project, {channels}).Snapshot())["installations"][0]["swatch"],
            "#ff0000");
  CKelWebProjectView view(project, {warm});
  ASSERT_TRUE(view.SetAvailability(foyer, KelWebAvailability::NotAnswering, "[http://box]: timeout"));
  view.Replace({warm, {hall, "Hall", {}}});
  const auto installations = nlohmann::json::parse(*view.Snapshot())["installations"];
  ASSERT_EQ(installations.size(), 2u);
  EXPECT_EQ(installations[0]["availability"], "not answering");
  EXPECT_EQ(installations[0]["lastError"], "[http://box]: timeout");
  EXPECT_NE(installations[0]["swatch"], "#ff0000");
  EXPECT_EQ(installations[1]["availability"], "not connected");
  EXPECT_TRUE(view.SetAvailability(hall, KelWebAvailability::Online, ""));
}

namespace {

// A value report of the program, as the view receives it.
std::vector<CKelWebEvent> Report(CKelWebProjectView& view, const GUID& point, double value) {
  auto v = MakeCom<CKelAPacketValue>();
  v->put_Value(Variant(value));
  auto p = MakeCom<CKelAPacket>();
  p->put_Kind(suite::kDataPoint);
  p->put_Code(1);
  p->put_DataPoint(point);
  p->put_Value(Variant(ComPtr<IUnknown>(static_cast<IKelAPacketValue*>(v.Get()))));
  return view.Apply(p.Get());
}

struct Light {
  CKelWebInstallation description;
  GUID lightness;
};

Light MakeLight(const std::string& name, const std::string& box, std::uint32_t room, bool allRooms) {
  Light light{{CoCreateGuid(), name, {}}, CoCreateGuid()};
  light.description.dataPoints.push_back(
      {light.lightness, LuventoTypeLightness, "Lightness", 0, 100, true, Variant(80.0)});
  light.description.boxAddress = box;
  light.description.room = room;
  light.description.allRooms = allRooms;
  return light;
}

// The installations whose cards a report for `from` changes, by name.
std::set<std::string> CardsChanged(CKelWebProjectView& view, const std::vector<Light>& lights, const Light& from) {
  std::set<std::string> names;
  for (const CKelWebEvent& e : Report(view, from.lightness, 42)) {
    const std::string point = nlohmann::json::parse(e.data)["dataPoint"];
    for (const Light& l : lights)
      if (l.lightness.ToString36() == point) names.insert(l.description.name);
  }
  return names;
}

}  // namespace

// Many pages (or one page reconnecting again and again) between two changes share one
// document; a change encodes again only the installation it touched.
TEST(WebProjectView, TheSnapshotIsMadeOncePerChangeWhateverThePages) {
  std::vector<Light> lights;
  for (int i = 0; i < 1000; ++i)
    lights.push_back(MakeLight("Light " + std::to_string(i), "http://box" + std::to_string(i) + "/", 0, false));
  std::vector<CKelWebInstallation> descriptions;
  for (const Light& l : lights) descriptions.push_back(l.description);
  CKelWebProjectView view(CoCreateGuid(), descriptions);
  const auto first = view.Snapshot();
  for (int page = 0; page < 500; ++page) EXPECT_EQ(view.Snapshot(), first);
  EXPECT_EQ(view.SnapshotsMade(), 1u);

  view.Replace(descriptions);
  for (int page = 0; page < 500; ++page) view.Snapshot();
  EXPECT_EQ(view.SnapshotsMade(), 2u);

  Report(view, lights[7].lightness, 0);
  const auto after = nlohmann::json::parse(*view.Snapshot());
  EXPECT_EQ(view.SnapshotsMade(), 3u);
  EXPECT_EQ(after["installations"].size(), 1000u);
  EXPECT_EQ(after["installations"][7]["dataPoints"][0]["value"], 0.0);
  // Off keeps the level the switch brings back.
  EXPECT_EQ(after["installations"][7]["lastLevel"], 80.0);
  EXPECT_EQ(after["installations"][8]["dataPoints"][0]["value"], 80.0);
}

// One box, several installations for its rooms: what the box was sent for all rooms is what
// each of them shows; a room's write shows on the installations of that room only.
TEST(WebProjectView, AWriteShowsOnEveryInstallationTheBoxHoldsItFor) {
  const std::vector<Light> lights = {
      MakeLight("Hall", "http://10.0.0.5/", 0, true),       MakeLight("Foyer", "http://10.0.0.5/", 1, false),
      MakeLight("Reception", "http://10.0.0.5/", 1, false), MakeLight("Office", "http://10.0.0.5/", 2, false),
      MakeLight("Corridor", "http://10.0.0.6/", 1, false),  MakeLight("Alone", "", 1, false)};
  std::vector<CKelWebInstallation> descriptions;
  for (const Light& l : lights) descriptions.push_back(l.description);
  CKelWebProjectView view(CoCreateGuid(), descriptions);
  const struct {
    std::size_t from;
    std::set<std::string> changed;
  } cases[] = {
      {0, {"Hall", "Foyer", "Reception", "Office"}},  // all rooms: every installation of that box
      {1, {"Foyer", "Reception"}},                    // room 1 of the box, not all rooms nor room 2
      {3, {"Office"}},
      {4, {"Corridor"}},  // another box
      {5, {"Alone"}},     // no address: shares nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(CardsChanged(view, lights, lights[c.from]), c.changed) << lights[c.from].description.name;
  const auto snapshot = nlohmann::json::parse(*view.Snapshot());
  EXPECT_EQ(snapshot["installations"][3]["dataPoints"][0]["value"], 42.0);  // Office, from Hall's write
}

// Connections still to say what they want never take the room kept for those that have
// (logged-in pages and their streams); once a request is in, its connection leaves that count.
TEST(WebConnections, ThoseWaitingForTheirHeadersLeaveTheReserveFree) {
  ManualClock clock;
  const std::size_t total = CKelWebConnections::kReserve + 40;
  CKelWebConnections connections(clock, total);
  int keys[total];
  for (int i = 0; i < 40; ++i) {
    const std::string from = "10.0." + std::to_string(i) + ".1";
    ASSERT_EQ(connections.Admit(from), CKelWebConnections::Admission::Taken) << i;
    connections.Started(&keys[i], -1, from);
  }
  EXPECT_EQ(connections.Admit("10.9.9.9"), CKelWebConnections::Admission::WaitingFull);
  connections.HeadersDone(&keys[0]);
  EXPECT_EQ(connections.Admit("10.9.9.9"), CKelWebConnections::Admission::Taken);
  connections.AnswerDone(&keys[0]);  // waits for its next request
  EXPECT_EQ(connections.Admit("10.9.9.9"), CKelWebConnections::Admission::WaitingFull);
  connections.Closed(&keys[1]);
  EXPECT_EQ(connections.Admit("10.9.9.9"), CKelWebConnections::Admission::Taken);
  // An IPv6 source is its /64.
  for (std::size_t i = 0; i < CKelWebConnections::kPerSource; ++i)
    connections.Started(&keys[40 + i], -1, "2001:db8::" + std::to_string(i + 1));
  EXPECT_EQ(connections.Admit("2001:db8::ffff"), CKelWebConnections::Admission::SourceFull);
}

// A building's phones behind one address (a NAT): each connection that shows a session
// leaves its source's share, so hundreds are served; what comes without one stays bounded.
TEST(WebConnections, LoggedInPhonesBehindOneAddressAreBoundOnlyByTheTotal) {
  ManualClock clock;
  CKelWebConnections connections(clock, 1000);
  std::vector<int> keys(400);
  for (std::size_t i = 0; i < 300; ++i) {
    ASSERT_EQ(connections.Admit("192.0.2.1"), CKelWebConnections::Admission::Taken) << i;
    connections.Started(&keys[i], -1, "192.0.2.1");
    connections.HeadersDone(&keys[i]);
    connections.LoggedIn(&keys[i]);
  }
  for (std::size_t i = 300; i < 300 + CKelWebConnections::kPerSource; ++i) {
    ASSERT_EQ(connections.Admit("192.0.2.1"), CKelWebConnections::Admission::Taken) << i;
    connections.Started(&keys[i], -1, "192.0.2.1");
  }
  EXPECT_EQ(connections.Admit("192.0.2.1"), CKelWebConnections::Admission::SourceFull) << "anonymous ones are bounded";
  connections.Closed(&keys[0]);  // a logged-in one leaving frees no anonymous place
  EXPECT_EQ(connections.Admit("192.0.2.1"), CKelWebConnections::Admission::SourceFull);
  connections.Closed(&keys[300]);
  EXPECT_EQ(connections.Admit("192.0.2.1"), CKelWebConnections::Admission::Taken);
}

// Sessions outlive a restart of the service: the file keeps no token, a session that ended
// while the service was down stays ended, and one whose user is gone ends at the start.
TEST(WebSessions, OutliveARestartWithoutKeepingTheirTokens) {
  testing_support::TempDir folder;
  const auto file = folder.Path() / "WebSessions.json";
  ManualClock before;
  std::string ann, bob;
  {
    CKelWebSessions sessions(before, file);
    ann = sessions.Open({"ann", true}, "hash-a");
    bob = sessions.Open({"bob", false}, "hash-b");
    EXPECT_EQ(sessions.Keep(false), "");
  }
  const std::string kept = testing_support::ReadFile(file);
  EXPECT_EQ(kept.find(ann), std::string::npos);
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_all,
            std::filesystem::perms::none);

  // Another boot: the steady clock starts elsewhere, the wall clock is an hour on.
  ManualClock after(before.Now() + 3600 * filetime::kPerSecond);
  CKelWebSessions restarted(after, file);
  EXPECT_EQ(restarted.Load(), "");
  ASSERT_TRUE(restarted.Find(ann));
  EXPECT_TRUE(restarted.Find(ann)->mayEdit);
  EXPECT_EQ(restarted.Revise({{"ann", {"hash-a", true}}}).ended,
            std::vector<std::string>{CKelWebSessions::SessionId(bob)});
  after.AdvanceMs(CKelWebSessions::kIdleLimitMs + 1);
  EXPECT_FALSE(restarted.Find(ann)) << "idle limits count on across the restart";

  std::ofstream(file) << "{ not json";
  CKelWebSessions damaged(after, file);
  EXPECT_NE(damaged.Load().find("do not parse"), std::string::npos);
}
