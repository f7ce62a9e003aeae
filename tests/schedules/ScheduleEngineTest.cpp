// Which slot holds now, on the hand-driven clock in a zone named by the test: what a start
// catches up (one command per installation, within the window), clocks set back and
// forward, a person's write holding until the next slot or for its minutes, schedules
// switched off, several schedules on one installation.
#include <gtest/gtest.h>

#include "LocalTime.h"

#include <sstream>

#include "model/LuventoDataPoint.h"
#include "platform/Clock.h"
#include "schedules/LuventoScheduleEngine.h"
#include "schedules/LuventoScheduleJson.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const GUID kHall{1, 0, 0, {}};
const GUID kOffice{2, 0, 0, {}};

class NamedTargets : public ILuventoScheduleTargets {
 public:
  std::vector<GUID> Resolve(const std::vector<std::string>& names, std::vector<std::string>& unknown) const override {
    std::vector<GUID> members;
    for (const std::string& name : names) {
      if (name == "Hall")
        members.push_back(kHall);
      else if (name == "Office")
        members.push_back(kOffice);
      else
        unknown.push_back(name);
    }
    return members;
  }
};

// Local times of the test are Berlin's.
class EngineRig {
 public:
  explicit EngineRig(const std::string& file) : clock_(At("2026-01-05 00:00")), engine(clock_) {
    std::string problem;
    auto parsed = schedule_json::FromJson(json::parse(file), problem);
    EXPECT_TRUE(parsed) << problem;
    schedules = *parsed;
    schedules.settings.zone = "Europe/Berlin";
  }

  static FileTime At(const std::string& local) {
    const date::zoned_seconds zoned("Europe/Berlin", testing_support::LocalSeconds(local));
    return filetime::FromUnixSeconds(zoned.get_sys_time().time_since_epoch().count());
  }
  std::vector<std::string> Configure() { return engine.Configure(schedules, NamedTargets()); }
  std::vector<CLuventoScheduleCommand> RunAt(const std::string& local) {
    clock_.Set(At(local));
    return engine.Run();
  }
  std::string NextBeginning() const {
    const auto next = engine.NextBeginning();
    return next ? date::format("%F %H:%M", date::zoned_seconds("Europe/Berlin", *next).get_local_time()) : "none";
  }

  CLuventoSchedules schedules;

 private:
  ManualClock clock_;

 public:
  CLuventoScheduleEngine engine;
};

const char* kOffices = R"({"schedules": [{"name": "Offices", "installations": ["Hall", "Office"], "slots": [
  {"days": "every", "at": "07:00", "set": "lightness=80"},
  {"days": "every", "at": "12:00", "set": "temperature=3000"},
  {"days": "every", "at": "19:00", "set": "lightness=30", "fade": 60}]}]})";

std::map<int, double> Values(const CLuventoScheduleCommand& command) {
  return {command.values.begin(), command.values.end()};
}

TEST(ScheduleEngine, AStartSendsWhatHoldsOnceWithinTheCatchUpWindow) {
  struct Case {
    const char* start;
    long long windowMinutes;
    std::map<int, double> expected;  // empty: nothing is sent
  };
  const Case cases[] = {
      // Missed 07:00, 12:00 and 19:00: one command with what holds per quantity.
      {"2026-01-05 20:00", 720, {{LuventoTypeLightness, 30}, {LuventoTypeColorTemperature, 3000}}},
      // Yesterday's 19:00 is within 12 hours, yesterday's 12:00 is not.
      {"2026-01-05 06:00", 720, {{LuventoTypeLightness, 30}}},
      {"2026-01-05 06:00", 600, {}},
      {"2026-01-05 12:00", 720, {{LuventoTypeLightness, 80}, {LuventoTypeColorTemperature, 3000}}},
  };
  for (const Case& c : cases) {
    EngineRig rig(kOffices);
    rig.schedules.settings.catchUpWindow = std::chrono::minutes(c.windowMinutes);
    ASSERT_TRUE(rig.Configure().empty());
    const auto commands = rig.RunAt(c.start);
    if (c.expected.empty()) {
      EXPECT_TRUE(commands.empty()) << c.start;
      continue;
    }
    ASSERT_EQ(commands.size(), 1u) << c.start;
    EXPECT_EQ(Values(commands[0]), c.expected) << c.start;
    EXPECT_EQ(commands[0].installations, (std::vector<GUID>{kHall, kOffice}));
    EXPECT_TRUE(commands[0].catchUp);
    EXPECT_EQ(commands[0].schedules, "Offices");
    // Asked again at once, nothing more.
    EXPECT_TRUE(rig.engine.Run().empty()) << c.start;
  }
}

TEST(ScheduleEngine, WakesAtEachBeginningAndNeverTwiceWhenTheClockGoesBack) {
  EngineRig rig(kOffices);
  rig.Configure();
  rig.RunAt("2026-01-05 08:00");  // the start's catch-up
  EXPECT_EQ(rig.NextBeginning(), "2026-01-05 12:00");
  EXPECT_TRUE(rig.RunAt("2026-01-05 11:59").empty());
  auto noon = rig.RunAt("2026-01-05 12:00");
  ASSERT_EQ(noon.size(), 1u);
  EXPECT_EQ(Values(noon[0]), (std::map<int, double>{{LuventoTypeColorTemperature, 3000}}));
  EXPECT_FALSE(noon[0].catchUp);
  const auto evening = rig.RunAt("2026-01-05 19:00");
  ASSERT_EQ(evening.size(), 1u);
  EXPECT_EQ(evening[0].fadeSeconds, std::optional<double>(60));

  // Set back an hour (by hand or NTP): the hour repeats nothing.
  EXPECT_TRUE(rig.RunAt("2026-01-05 18:00").empty());
  EXPECT_TRUE(rig.RunAt("2026-01-05 19:00").empty());
  EXPECT_TRUE(rig.RunAt("2026-01-05 19:30").empty());
  // Set forward over the night: the morning's slot holds and is sent once.
  const auto jumped = rig.RunAt("2026-01-06 09:00");
  ASSERT_EQ(jumped.size(), 1u);
  EXPECT_EQ(Values(jumped[0]), (std::map<int, double>{{LuventoTypeLightness, 80}}));
  EXPECT_TRUE(rig.RunAt("2026-01-06 09:01").empty());
}

TEST(ScheduleEngine, APersonsWriteHoldsUntilTheNextSlotOrForItsMinutes) {
  {
    EngineRig rig(kOffices);
    rig.Configure();
    rig.RunAt("2026-01-05 12:30");
    rig.engine.ManualWrite(kHall);
    ASSERT_TRUE(rig.engine.ManualUntil(kHall));
    EXPECT_FALSE(rig.engine.ManualUntil(kOffice));
    const auto evening = rig.RunAt("2026-01-05 19:00");
    ASSERT_EQ(evening.size(), 1u);
    EXPECT_EQ(evening[0].installations, (std::vector<GUID>{kHall, kOffice}));  // the hold has ended
    EXPECT_FALSE(rig.engine.ManualUntil(kHall));
  }
  {
    EngineRig rig(kOffices);
    rig.schedules.schedules[0].overrideMinutes = 30;
    rig.Configure();
    rig.RunAt("2026-01-05 08:00");
    rig.engine.ManualWrite(kHall);
    EXPECT_EQ(rig.NextBeginning(), "2026-01-05 08:30");
    EXPECT_TRUE(rig.RunAt("2026-01-05 08:29").empty());
    // The minutes are up: what the schedule says holds again, for the written one only.
    const auto back = rig.RunAt("2026-01-05 08:30");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].installations, (std::vector<GUID>{kHall}));
    EXPECT_EQ(Values(back[0]), (std::map<int, double>{{LuventoTypeLightness, 80}}));
    // A write just before a slot holds over it.
    rig.RunAt("2026-01-05 11:50");
    rig.engine.ManualWrite(kOffice);
    const auto noon = rig.RunAt("2026-01-05 12:00");
    ASSERT_EQ(noon.size(), 1u);
    EXPECT_EQ(noon[0].installations, (std::vector<GUID>{kHall}));
    const auto after = rig.RunAt("2026-01-05 12:20");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].installations, (std::vector<GUID>{kOffice}));
  }
}

TEST(ScheduleEngine, SwitchedOffStopsAndSwitchedOnCatchesUp) {
  EngineRig rig(kOffices);
  rig.Configure();
  rig.RunAt("2026-01-05 08:00");
  rig.schedules.schedules[0].enabled = false;
  rig.Configure();
  EXPECT_TRUE(rig.RunAt("2026-01-05 12:00").empty());
  EXPECT_EQ(rig.NextBeginning(), "none");
  EXPECT_FALSE(rig.engine.Drives(kHall));
  rig.schedules.schedules[0].enabled = true;
  rig.Configure();
  const auto on = rig.RunAt("2026-01-05 12:05");
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(Values(on[0]), (std::map<int, double>{{LuventoTypeLightness, 80}, {LuventoTypeColorTemperature, 3000}}));
}

TEST(ScheduleEngine, SchedulesMeetingOnAnInstallationTheLatestSlotHoldsPerQuantity) {
  EngineRig rig(R"({"schedules": [
    {"name": "Base", "installations": ["Hall", "Office"], "slots": [
      {"days": "every", "at": "07:00", "set": "lightness=80,acv=40"}]},
    {"name": "Hall evening", "installations": ["Hall", "Nowhere"], "slots": [
      {"days": "workdays", "at": "18:00", "off": true},
      {"days": "weekend", "at": "18:00", "sequence": "Sunrise", "except": ["01-06"]}]}]})");
  const auto problems = rig.Configure();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "schedule \"Hall evening\" names \"Nowhere\", which is no installation");
  const auto start = rig.RunAt("2026-01-05 19:00");  // a Monday
  ASSERT_EQ(start.size(), 2u);
  for (const CLuventoScheduleCommand& c : start) {
    if (c.installations == std::vector<GUID>{kHall}) {
      EXPECT_EQ(c.schedules, "Base, Hall evening");
      EXPECT_EQ(Values(c), (std::map<int, double>{{LuventoTypeLightness, 0}, {LuventoTypeAcv, 40}}));
      EXPECT_TRUE(c.stopSequence);
    } else {
      EXPECT_EQ(c.installations, std::vector<GUID>{kOffice});
      EXPECT_EQ(Values(c), (std::map<int, double>{{LuventoTypeLightness, 80}, {LuventoTypeAcv, 40}}));
    }
  }
  // Saturday 10 January: the sequence; Tuesday 6 January is no weekend day anyway.
  rig.RunAt("2026-01-10 17:59");
  const auto saturday = rig.RunAt("2026-01-10 18:00");
  ASSERT_EQ(saturday.size(), 1u);
  EXPECT_EQ(saturday[0].startSequence, std::optional<std::string>("Sunrise"));
}

TEST(ScheduleEngine, ARunPastMidnightBelongsToItsDayAndTheWaitIsBounded) {
  EngineRig rig(R"({"location": {"latitude": 52.5, "longitude": 13.4}, "schedules": [
    {"name": "Late", "installations": ["Hall"], "slots": [
      {"days": "mon", "at": "dusk+04:00", "set": "lightness=5"}]}]})");
  rig.schedules.settings.catchUpWindow = 0min;
  rig.Configure();
  rig.RunAt("2026-01-05 00:00");
  // Monday's civil dusk is near 16:45, so its run is on Monday evening near 20:45; none on
  // Tuesday even though the slot's day is Monday only.
  EXPECT_EQ(rig.NextBeginning().substr(0, 13), "2026-01-05 20");
  EXPECT_EQ(rig.engine.WaitTime(), CLuventoScheduleEngine::kLongestWait);

  EngineRig summer(R"({"location": {"latitude": 69.65, "longitude": 18.96}, "schedules": [
    {"name": "Late", "installations": ["Hall"], "slots": [
      {"days": "mon", "at": "sunset+04:00", "latest": "23:59", "set": "lightness=5"},
      {"days": "mon", "at": "dawn-04:00", "set": "lightness=6"}]}]})");
  summer.schedules.settings.zone = "Europe/Oslo";
  summer.schedules.settings.catchUpWindow = 0min;
  summer.Configure();
  summer.RunAt("2026-04-13 00:00");
  // Monday 13 April at Tromsø: sunset near 21:10, four hours later is Tuesday, held at
  // Monday's 23:59; dawn near 03:40 less four hours is Sunday evening, Monday's run.
  const auto first = summer.NextBeginning();
  EXPECT_EQ(first.substr(0, 10), "2026-04-13");
  EXPECT_EQ(summer.engine.Calendar()
                .RunOn(summer.schedules.schedules[0].slotList[0], date::local_days(date::year(2026) / 4 / 13))
                .note,
            "held at latest 23:59");
}

}  // namespace
