// Fades on the hand-driven clock against a loopback box: when each request goes, what it
// carries, how many there are, and what ends a fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "LoopbackBoxServer.h"
#include "RecordingBoxHost.h"
#include "fades/FadeCurve.h"
#include "fades/LuventoFadeEngine.h"
#include "model/LuventoInstallationMgr.h"

namespace {

using namespace std::chrono_literals;
using testing_support::LoopbackBoxServer;
using testing_support::RecordingBoxHost;

// The station's reports and the views' updates, with the clock's time of each update.
class RecordingReports : public ILuventoValueReports {
 public:
  explicit RecordingReports(const IClock& clock) : clock_(&clock) {}
  void SendValue(const GUID& point, std::int32_t, std::int32_t, const Variant& value) override {
    values.push_back({point, value.Int32()});
  }
  void NotifyDataPointChanged(const GUID&, const GUID& point) override { updates.push_back({clock_->Now(), point}); }

  std::vector<std::pair<GUID, std::int32_t>> values;
  std::vector<std::pair<FileTime, GUID>> updates;

 private:
  const IClock* clock_;
};

// One request as the fade made it: when (ms after the rig's start) and the values of its group.
struct Sent {
  double atMs;
  std::vector<double> values;
};

class FadeRig {
 public:
  // A box that answers at once, or one that holds every request until released.
  explicit FadeRig(bool holding = false)
      : box_(holding ? LoopbackBoxServer::Holding() : LoopbackBoxServer::AnsweringAfter(0ms)) {}

  CLuventoInstallation& Add() {
    CLuventoInstallation& inst = *installations.AddNew();
    inst.SetUrl(box_.Url());
    inst.Connect();
    return inst;
  }
  // The loop for `ms` of the clock in steps of `stepMs`: the engine, then the box answers.
  // Each request is noted with the values of the group of `type` as they were sent.
  void Run(CLuventoInstallation& inst, int type, std::uint64_t ms, std::uint64_t stepMs = 10) {
    for (std::uint64_t t = 0; t < ms; t += stepMs) {
      clock.AdvanceMs(stepMs);
      const std::size_t before = reports.updates.size();
      engine.Run();
      const GUID point = Point(inst, type);
      if (std::any_of(reports.updates.begin() + static_cast<std::ptrdiff_t>(before), reports.updates.end(),
                      [&](const auto& update) { return update.second == point; })) {
        std::vector<double> values;
        for (int member : LuventoGroupTypes(type)) values.push_back(inst.GetDataPointByType(member)->GetValue());
        sent.push_back({ElapsedMs(), values});
      }
      if (answering) host.DriveUntil([&] { return !inst.IsIdle(); }, 5s);
    }
  }
  double ElapsedMs() const { return static_cast<double>(clock.Steady() - start) / filetime::kPerMillisecond; }
  static GUID Point(CLuventoInstallation& inst, int type) { return inst.GetDataPointByType(type)->GetGid(); }
  std::vector<std::string> GetLines() const {
    std::vector<std::string> out;
    for (const auto& line : host.lines) out.push_back(line.text);
    return out;
  }

  LoopbackBoxServer box_;
  ManualClock clock;
  SteadyTime start = clock.Steady();
  RecordingBoxHost host;
  CLuventoInstallationMgr installations{host};
  RecordingReports reports{clock};
  CLuventoFadeEngine engine{installations, host, reports, clock};
  std::vector<Sent> sent;
  bool answering = true;
};

struct Glide {
  const char* name;
  int type;          // the quantity written
  double from, to;   // its value before and the target
  std::uint64_t ms;  // the fade's length
};

class FadeReachesItsTarget : public ::testing::TestWithParam<Glide> {};

// Each quantity's scale: the last request carries the target within one period after the
// end, every earlier one lies on the way without reaching it, the values never go back,
// and the requests keep the pace.
TEST_P(FadeReachesItsTarget, AtItsEndAndNotBefore) {
  const Glide g = GetParam();
  FadeRig rig;
  CLuventoInstallation& inst = rig.Add();
  inst.GetDataPointByType(g.type)->SetValue(g.from);
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{g.type, g.to}}, std::chrono::milliseconds(g.ms)));
  rig.Run(inst, g.type, g.ms + 500);

  ASSERT_FALSE(rig.sent.empty());
  const std::vector<int> group = LuventoGroupTypes(g.type);
  const auto index = static_cast<std::size_t>(std::find(group.begin(), group.end(), g.type) - group.begin());
  const Sent& last = rig.sent.back();
  EXPECT_EQ(last.values[index], g.to);
  EXPECT_GE(last.atMs, static_cast<double>(g.ms));
  EXPECT_LE(last.atMs, static_cast<double>(g.ms) + 100.0);
  const double direction = g.to > g.from ? 1 : -1;
  double previous = g.from;
  for (std::size_t i = 0; i + 1 < rig.sent.size(); ++i) {
    const double v = rig.sent[i].values[index];
    EXPECT_NE(v, g.to) << "request " << i << " at " << rig.sent[i].atMs << " ms";
    EXPECT_GT((v - previous) * direction, 0) << "request " << i;
    EXPECT_GE(rig.sent[i + 1].atMs - rig.sent[i].atMs, 100.0);
    previous = v;
  }
  EXPECT_EQ(inst.GetDataPointByType(g.type)->GetValue(), g.to);
  EXPECT_FALSE(rig.engine.IsFading(inst.GetGid()));
  // The station heard the target last.
  ASSERT_FALSE(rig.reports.values.empty());
  std::int32_t reported = -1;
  for (const auto& [point, value] : rig.reports.values)
    if (point == FadeRig::Point(inst, g.type)) reported = value;
  EXPECT_EQ(reported, g.to);
}

INSTANTIATE_TEST_SUITE_P(Quantities, FadeReachesItsTarget,
                         ::testing::Values(Glide{"LightnessUp", LuventoTypeLightness, 0, 100, 3000},
                                           Glide{"LightnessDown", LuventoTypeLightness, 80, 5, 2000},
                                           Glide{"RedDown", LuventoTypeRed, 100, 0, 2000},
                                           Glide{"ColourTemperature", LuventoTypeColorTemperature, 2700, 6500, 1500},
                                           Glide{"Y", LuventoTypeY, 300, 420, 2500},
                                           Glide{"Shortest", LuventoTypeAcv, 0, 100, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FadeCurve, LightnessGlidesEvenlyForTheEyeAndColourTemperatureInMired) {
  using namespace fade_curve;
  // Halfway in L* is about 18 % of the luminance, not 50 %.
  EXPECT_NEAR(ValueAt(Scale::Lightness, 0, 100, 0.5), 18.4, 0.1);
  EXPECT_NEAR(LStarOfPercent(PercentOfLStar(37.0)), 37.0, 1e-9);
  EXPECT_NEAR(LStarOfPercent(0.5), 4.516, 0.001);  // the linear foot of the curve: 903.3 x Y
  // Halfway between 2000 K (500 mired) and 10000 K (100 mired) is 300 mired.
  EXPECT_NEAR(ValueAt(Scale::Mired, 2000, 10000, 0.5), 1e6 / 300, 1e-6);
  EXPECT_NEAR(ProgressAt(Scale::Mired, 2000, 10000, 1e6 / 300), 0.5, 1e-12);
  EXPECT_EQ(ValueAt(Scale::Linear, 10, 20, 1.0), 20);
}

// Ten minutes from dark to full: one request per whole value of the way (100), not one
// per slot (6,000).
TEST(FadeEngine, ALongSlowFadeSendsOneRequestPerChangeOfTheWholeValue) {
  FadeRig rig;
  CLuventoInstallation& inst = rig.Add();
  inst.GetDataPointByType(LuventoTypeLightness)->SetValue(0);
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeLightness, 100}}, 10min));
  rig.Run(inst, LuventoTypeLightness, 10 * 60 * 1000 + 200, 100);
  ASSERT_EQ(rig.sent.size(), 100u);
  for (std::size_t i = 0; i < rig.sent.size(); ++i) EXPECT_EQ(rig.sent[i].values[0], static_cast<double>(i + 1));
  EXPECT_EQ(rig.box_.Requests(), 100u);
  // The views and the station saw each of them; the Luvento list the first, a line saying
  // how many and how long, and the last.
  EXPECT_EQ(rig.reports.values.size(), 100u);
  const std::vector<std::string> lines = rig.GetLines();
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("GET Room=0&Lightness=1"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("fade over 600 s: 100 requests"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("GET Room=0&Lightness=100"), std::string::npos) << lines[2];
}

// A fast fade of many whole values is held to the rate, whatever the loop's pace; a
// higher rate is honoured the same way.
TEST(FadeEngine, AFastFadeKeepsToTheRate) {
  for (std::uint32_t rate : {10u, 25u}) {
    FadeRig rig;
    rig.engine.SetRate(rate);
    CLuventoInstallation& inst = rig.Add();
    ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeRed, 100}, {LuventoTypeGreen, 60}}, 2s));
    rig.Run(inst, LuventoTypeRed, 2500, 1);
    const double period = 1000.0 / rate;
    EXPECT_EQ(rig.sent.size(), 2u * rate) << "rate " << rate;
    for (std::size_t i = 1; i < rig.sent.size(); ++i) EXPECT_GE(rig.sent[i].atMs - rig.sent[i - 1].atMs, period);
    EXPECT_EQ(rig.sent.back().values, (std::vector<double>{100, 60, 0, 0}));
  }
}

// Home Assistant's colour comes as four writes, one after the other: they glide as one,
// on the pace of the first.
TEST(FadeEngine, TheQuantitiesOfOneCommandGlideAsOne) {
  FadeRig rig;
  CLuventoInstallation& inst = rig.Add();
  const std::pair<int, double> writes[] = {
      {LuventoTypeRed, 100}, {LuventoTypeGreen, 50}, {LuventoTypeBlue, 0}, {LuventoTypeWhite, 20}};
  for (auto [type, value] : writes) {
    ASSERT_TRUE(rig.engine.FadeTo(inst, {{type, value}}, 1s));
    rig.clock.AdvanceMs(1);
  }
  rig.Run(inst, LuventoTypeRed, 1200, 1);
  ASSERT_EQ(rig.sent.size(), 10u);
  for (std::size_t k = 1; k <= rig.sent.size(); ++k) {
    const Sent& s = rig.sent[k - 1];
    EXPECT_EQ(s.values, (std::vector<double>{10.0 * k, 5.0 * k, 0, 2.0 * k})) << k;
    EXPECT_NEAR(s.atMs, 100.0 * k, 1.0) << k;
  }
}

// Only the writes of one command join: a new command to a quantity whose slow glide has
// not yet changed its whole value starts its own time, it does not take the old start.
TEST(FadeEngine, ALaterCommandStartsItsOwnGlide) {
  FadeRig rig;
  CLuventoInstallation& inst = rig.Add();
  inst.GetDataPointByType(LuventoTypeLightness)->SetValue(50);
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeLightness, 51}}, 60min));
  rig.Run(inst, LuventoTypeLightness, 60 * 1000);
  ASSERT_EQ(inst.GetDataPointByType(LuventoTypeLightness)->GetValue(), 50);
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeLightness, 100}}, 2s));
  rig.Run(inst, LuventoTypeLightness, 1000);
  const double halfway = inst.GetDataPointByType(LuventoTypeLightness)->GetValue();
  EXPECT_GT(halfway, 50);
  EXPECT_LT(halfway, 100);
}

// A write by another road ends the glide of its quantities where they stand: the box
// keeps the written value and the fade sends nothing more. A fade of other quantities
// goes on.
TEST(FadeEngine, AWriteDuringAFadeEndsItWhereItStood) {
  FadeRig rig;
  CLuventoInstallation& inst = rig.Add();
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeRed, 100}}, 10s));
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeAcv, 80}}, 10s));
  rig.Run(inst, LuventoTypeRed, 5000);
  const double redThen = inst.GetDataPointByType(LuventoTypeRed)->GetValue();
  EXPECT_GT(redThen, 40);
  EXPECT_LT(redThen, 60);

  // The grid writes green: red, blue and white go with it as they stand.
  auto carried = rig.host.SetAndSend(inst, LuventoTypeGreen, 50);
  ASSERT_EQ(carried, true);
  const std::vector<std::string> targets = rig.box_.Targets();
  EXPECT_EQ(targets.back(), "/box?Room=0&R=" + std::to_string(static_cast<int>(redThen)) + "&G=50&B=0&W=0");
  const std::size_t redRequests = rig.sent.size();
  rig.Run(inst, LuventoTypeRed, 6000);
  EXPECT_EQ(rig.sent.size(), redRequests);
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeRed)->GetValue(), redThen);
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeGreen)->GetValue(), 50);
  // The circadian effect's glide ran to its end.
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeAcv)->GetValue(), 80);
  EXPECT_FALSE(rig.engine.IsFading(inst.GetGid()));

  // A new fade of the same quantity starts from where the old one stands.
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeLightness, 100}}, 10s));
  rig.sent.clear();
  rig.Run(inst, LuventoTypeLightness, 2000);
  const double stood = inst.GetDataPointByType(LuventoTypeLightness)->GetValue();
  EXPECT_GT(stood, 0);
  const double turnedAtMs = rig.ElapsedMs();
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeLightness, 0}}, 1s));
  rig.Run(inst, LuventoTypeLightness, 1500);
  ASSERT_FALSE(rig.sent.empty());
  for (const Sent& s : rig.sent) {
    if (s.atMs > turnedAtMs) {
      EXPECT_LT(s.values[0], stood);
    }
  }
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeLightness)->GetValue(), 0);
}

// Starting or stopping a sequence ends every glide of the installation where it stands.
TEST(FadeEngine, ASequenceStopEndsTheWholeFade) {
  FadeRig rig;
  CLuventoInstallation& inst = rig.Add();
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeRed, 100}, {LuventoTypeLightness, 100}}, 10s));
  rig.Run(inst, LuventoTypeRed, 1000);
  CLuventoDataPoint* start = inst.GetDataPointByType(LuventoTypeStartSequence);
  start->SetValue(0);
  ASSERT_TRUE(inst.SendDataPoint(start->GetGid()));
  EXPECT_EQ(rig.host.stopped, std::vector<GUID>{inst.GetGid()});
  EXPECT_FALSE(rig.engine.IsFading(inst.GetGid()));
  EXPECT_EQ(inst.GetFadeWatch(), nullptr);
  const std::size_t requests = rig.box_.Requests();
  rig.Run(inst, LuventoTypeRed, 2000);
  EXPECT_EQ(rig.box_.Requests(), requests);
}

// A box that stops answering mid-fade holds one request and has one more waiting (the
// newest, taking the place of each older one); nothing piles up behind it.
TEST(FadeEngine, ADeadBoxLeavesAtMostOneRequestWaiting) {
  FadeRig rig(/*holding=*/true);
  rig.answering = false;
  CLuventoInstallation& inst = rig.Add();
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeRed, 100}}, 5s));
  rig.Run(inst, LuventoTypeRed, 6000);
  EXPECT_EQ(rig.sent.size(), 50u);  // the fade went on at its pace
  ASSERT_TRUE(rig.box_.WaitForRequests(1));
  rig.box_.Release(1000);
  ASSERT_TRUE(rig.host.DriveUntil([&] { return !inst.IsIdle(); }, 10s));
  // The first request and the last: the 48 between gave way while they waited.
  const std::vector<std::string> targets = rig.box_.Targets();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets.back(), "/box?Room=0&R=100&G=0&B=0&W=0");
  // The station heard each data point once, with the value the box got.
  ASSERT_FALSE(rig.reports.values.empty());
  EXPECT_EQ(rig.reports.values.back().second, 0);  // white, the last of the group
  EXPECT_EQ(rig.reports.values[rig.reports.values.size() - 4].second, 100);
}

// The system clock set back or forward an hour mid-fade (by hand, or NTP after a boot):
// the fade goes on at its pace; it neither stands for an hour nor jumps to its end.
class FadeAcrossAClockJump : public ::testing::TestWithParam<int> {};

TEST_P(FadeAcrossAClockJump, KeepsItsPace) {
  FadeRig rig;
  CLuventoInstallation& inst = rig.Add();
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeAcv, 100}}, 2s));
  rig.Run(inst, LuventoTypeAcv, 1000);
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeAcv)->GetValue(), 50);
  const std::int64_t jump = GetParam() * 3600LL * static_cast<std::int64_t>(filetime::kPerSecond);
  rig.clock.Set(static_cast<FileTime>(static_cast<std::int64_t>(rig.clock.Now()) + jump));
  rig.Run(inst, LuventoTypeAcv, 500);
  const double quarterLeft = inst.GetDataPointByType(LuventoTypeAcv)->GetValue();
  EXPECT_GE(quarterLeft, 70);
  EXPECT_LE(quarterLeft, 76);
  rig.Run(inst, LuventoTypeAcv, 600);
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeAcv)->GetValue(), 100);
  EXPECT_FALSE(rig.engine.IsFading(inst.GetGid()));
}

INSTANTIATE_TEST_SUITE_P(Hours, FadeAcrossAClockJump, ::testing::Values(-1, 1), [](const auto& info) {
  return info.param < 0 ? std::string("Back") : std::string("Forward");
});

// The channels, the colour temperature and x/y compete for what the box shows: a write or
// a fade of one kind ends the glides of the others where they stand, so no later request
// of theirs takes the box back. Lightness glides on.
struct KindTakesOver {
  const char* name;
  int type;  // written after a second of a channel glide
  double value;
  bool fade;  // glided to, else written at once
};

class ColourKindTakesOver : public ::testing::TestWithParam<KindTakesOver> {};

TEST_P(ColourKindTakesOver, TheChannelGlideEndsAndLightnessGoesOn) {
  FadeRig rig;
  CLuventoInstallation& inst = rig.Add();
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeRed, 100}, {LuventoTypeGreen, 40}, {LuventoTypeLightness, 80}}, 3s));
  rig.Run(inst, LuventoTypeRed, 1000);
  const double redThen = inst.GetDataPointByType(LuventoTypeRed)->GetValue();
  ASSERT_GT(redThen, 0);
  ASSERT_LT(redThen, 100);
  if (GetParam().fade) {
    ASSERT_TRUE(rig.engine.FadeTo(inst, {{GetParam().type, GetParam().value}}, 1s));
  } else {
    ASSERT_EQ(rig.host.SetAndSend(inst, GetParam().type, GetParam().value), true);
  }
  const std::size_t before = rig.box_.Targets().size();
  rig.Run(inst, LuventoTypeRed, 3000);
  std::vector<std::string> after = rig.box_.Targets();
  after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before));
  for (const std::string& target : after) EXPECT_EQ(target.find("R="), std::string::npos) << target;
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeRed)->GetValue(), redThen);
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeLightness)->GetValue(), 80);
  const auto last = std::find_if(after.rbegin(), after.rend(),
                                 [](const std::string& t) { return t.find("Lightness=") == std::string::npos; });
  if (GetParam().fade) {
    ASSERT_NE(last, after.rend());
    EXPECT_NE(last->find(std::to_string(static_cast<int>(GetParam().value))), std::string::npos) << *last;
  }
  EXPECT_FALSE(rig.engine.IsFading(inst.GetGid()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ColourKindTakesOver,
    ::testing::Values(KindTakesOver{"ColourTemperatureWritten", LuventoTypeColorTemperature, 4000, false},
                      KindTakesOver{"ColourTemperatureGlided", LuventoTypeColorTemperature, 4000, true},
                      KindTakesOver{"XGlided", LuventoTypeX, 300, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The box may not show what the data point holds (it missed a request, or restarted): a
// fade to the value already stored still sends it, once, at its end.
TEST(FadeEngine, AFadeToTheStoredValueStillSendsItsTarget) {
  FadeRig rig;
  CLuventoInstallation& inst = rig.Add();
  inst.GetDataPointByType(LuventoTypeLightness)->SetValue(50);
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeLightness, 50}}, 1s));
  rig.Run(inst, LuventoTypeLightness, 900);
  EXPECT_EQ(rig.box_.Requests(), 0u) << "nothing moves before the end";
  rig.Run(inst, LuventoTypeLightness, 300);
  ASSERT_EQ(rig.box_.Targets(), std::vector<std::string>{"/box?Room=0&Lightness=50"});
  EXPECT_FALSE(rig.engine.IsFading(inst.GetGid()));
  const std::vector<std::string> lines = rig.GetLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Lightness=50") != std::string::npos; }));
}

// A fade cut short says so; one that cannot start leaves the write to the caller.
TEST(FadeEngine, DisconnectingEndsTheFadeAndSaysWhatItSent) {
  FadeRig rig;
  CLuventoInstallation& inst = rig.Add();
  ASSERT_TRUE(rig.engine.FadeTo(inst, {{LuventoTypeAcv, 100}}, 2s));
  rig.Run(inst, LuventoTypeAcv, 1000);
  inst.Disconnect();
  rig.Run(inst, LuventoTypeAcv, 200);
  EXPECT_FALSE(rig.engine.IsFading(inst.GetGid()));
  const std::vector<std::string> lines = rig.GetLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("fade ended after 1.1 s: 10 requests"), std::string::npos) << lines.back();
  EXPECT_FALSE(rig.engine.FadeTo(inst, {{LuventoTypeAcv, 0}}, 2s));
  inst.Connect();
  EXPECT_FALSE(rig.engine.FadeTo(inst, {{LuventoTypeStartSequence, 1}}, 2s));
  inst.GetDataPointByType(LuventoTypeLightness)->SetAccess(1);  // read only
  EXPECT_FALSE(rig.engine.FadeTo(inst, {{LuventoTypeLightness, 50}}, 2s));
}

}  // namespace
