// A whole year of runs, on the hand-driven clock in zones named by the test (never the
// machine's): clock times inside the hours the clocks skip and repeat, sun events from
// Berlin's latitude to Svalbard's, with and without bounds. Every day comes to exactly one
// run per slot or a skip that is said, and nothing runs twice.
#include <gtest/gtest.h>

#include "LocalTime.h"

#include <map>
#include <set>
#include <sstream>

#include "model/LuventoDataPoint.h"
#include "platform/Clock.h"
#include "schedules/LuventoScheduleEngine.h"
#include "schedules/LuventoScheduleText.h"

namespace {

using namespace std::chrono_literals;

GUID Member(std::size_t n) {
  GUID g{};
  g.Data1 = static_cast<std::uint32_t>(n + 1);
  return g;
}

// "I<n>" names the n-th installation.
class NumberedTargets : public ILuventoScheduleTargets {
 public:
  std::vector<GUID> Resolve(const std::vector<std::string>& names, std::vector<std::string>&) const override {
    std::vector<GUID> members;
    for (const std::string& name : names) members.push_back(Member(std::stoul(name.substr(1))));
    return members;
  }
};

CLuventoScheduleSlot Slot(const std::string& at, std::optional<std::string> earliest = {},
                          std::optional<std::string> latest = {}) {
  std::string problem;
  CLuventoScheduleSlot slot;
  slot.time = *schedule_text::ParseAt(at, problem);
  if (earliest) slot.time.earliest = *schedule_text::ParseClockTime(*earliest, problem);
  if (latest) slot.time.latest = *schedule_text::ParseClockTime(*latest, problem);
  slot.action.values = {{LuventoTypeLightness, 50}};
  return slot;
}

FileTime ToFileTime(ScheduleInstant at) { return filetime::FromUnixSeconds(at.time_since_epoch().count()); }

struct Seen {
  ScheduleInstant at;
  GUID installation;
};

// Drives the engine from one beginning to the next for `days` days from local midnight
// of `first`, one schedule (and installation) per slot; returns every command's time
// and installation.
std::vector<Seen> RunYear(CLuventoSchedules schedules, date::local_days first, int days) {
  std::string problem;
  const CLuventoScheduleZone zone = *CLuventoScheduleZone::Locate(schedules.settings.zone, problem);
  const ScheduleInstant start = zone.DayStart(first), end = zone.DayStart(first + date::days(days));
  ManualClock clock(ToFileTime(start));
  CLuventoScheduleEngine engine(clock);
  schedules.settings.catchUpWindow = 0min;  // the year starts with nothing to catch up
  EXPECT_TRUE(engine.Configure(schedules, NumberedTargets()).empty());
  std::vector<Seen> seen;
  for (;;) {
    const ScheduleInstant now = CLuventoScheduleEngine::ToInstant(clock.Now());
    for (const CLuventoScheduleCommand& command : engine.Run())
      for (const GUID& installation : command.installations) seen.push_back({now, installation});
    const auto next = engine.NextBeginning();
    if (!next || *next >= end) break;
    EXPECT_GT(*next, now) << "the engine must not wake twice at one time";
    if (*next <= now) break;
    clock.Set(ToFileTime(*next));
  }
  return seen;
}

CLuventoSchedules WithSlots(const std::string& zone, const std::vector<CLuventoScheduleSlot>& slots,
                            std::optional<std::pair<double, double>> location = {}) {
  CLuventoSchedules schedules;
  schedules.settings.zone = zone;
  if (location) {
    schedules.settings.latitude = location->first;
    schedules.settings.longitude = location->second;
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    CLuventoSchedule schedule;
    schedule.name = "S" + std::to_string(i);
    schedule.installations = {"I" + std::to_string(i)};
    schedule.slotList = {slots[i]};
    schedules.schedules.push_back(schedule);
  }
  return schedules;
}

struct DstCase {
  const char* zone;
  const char* slot;
  const char* forwardDay;  // the day the clocks skip the slot's time
  const char* forwardRun;  // the local time it runs then
  const char* backDay;     // the day the clocks pass its time twice
  const char* backRun;     // its local time then, with its offset: the first pass
};

class ClockTimeYear : public testing::TestWithParam<DstCase> {};

TEST_P(ClockTimeYear, EveryDayRunsOnceAndTheShiftedNightsAsTheZoneSays) {
  const DstCase& c = GetParam();
  const date::local_days first = date::local_days(date::year(2026) / 1 / 1);
  const std::vector<Seen> seen = RunYear(WithSlots(c.zone, {Slot(c.slot), Slot("12:00"), Slot("00:00")}), first, 366);
  std::string problem;
  const CLuventoScheduleZone zone = *CLuventoScheduleZone::Locate(c.zone, problem);
  const date::local_days forward = testing_support::LocalDay(c.forwardDay);
  const date::local_days back = testing_support::LocalDay(c.backDay);

  std::map<std::pair<GUID, date::local_days>, std::vector<ScheduleInstant>> byDay;
  for (const Seen& s : seen) byDay[{s.installation, zone.LocalDay(s.at)}].push_back(s.at);
  for (std::size_t slot = 0; slot < 3; ++slot)
    for (date::local_days day = first; day < first + date::days(366); day += date::days(1)) {
      const auto runs = byDay.find({Member(slot), day});
      ASSERT_NE(runs, byDay.end()) << c.zone << " slot " << slot << " skipped " << date::format("%F", day);
      ASSERT_EQ(runs->second.size(), 1u) << c.zone << " slot " << slot << " twice on " << date::format("%F", day);
    }
  EXPECT_EQ(date::format("%H:%M", zone.LocalTimeOfDay(byDay[{Member(0), forward}].front())), c.forwardRun);
  const ScheduleInstant backRun = byDay[{Member(0), back}].front();
  const date::zoned_seconds zoned(c.zone, backRun);
  EXPECT_EQ(date::format("%H:%M%z", zoned), c.backRun);
}

// Berlin repeats 02:00 to 03:00 in October, New York 01:00 to 02:00 in November.
// Lord Howe moves its clocks by half an hour: 02:00 becomes 02:30 in October, 02:00
// becomes 01:30 in April.
INSTANTIATE_TEST_SUITE_P(
    Zones, ClockTimeYear,
    testing::Values(DstCase{"Europe/Berlin", "02:30", "2026-03-29", "03:00", "2026-10-25", "02:30+0200"},
                    DstCase{"America/New_York", "02:30", "2026-03-08", "03:00", "2026-11-01", "02:30-0500"},
                    DstCase{"America/New_York", "01:30", "2026-03-08", "01:30", "2026-11-01", "01:30-0400"},
                    DstCase{"Australia/Lord_Howe", "02:15", "2026-10-04", "02:30", "2026-04-05", "02:15+1030"},
                    DstCase{"Australia/Lord_Howe", "01:45", "2026-10-04", "01:45", "2026-04-05", "01:45+1100"}));

struct SunCase {
  const char* zone;
  double latitude;
  double longitude;
  int skippedAtLeast;  // days a bare sunset is skipped in the year
};

class SunYear : public testing::TestWithParam<SunCase> {};

TEST_P(SunYear, EveryDayRunsOnceOrSaysWhyNotAndBoundsStandIn) {
  const SunCase& c = GetParam();
  const date::local_days first = date::local_days(date::year(2026) / 1 / 1);
  const std::vector<CLuventoScheduleSlot> slots = {Slot("sunset"), Slot("sunset", "16:00", "22:00"),
                                                   Slot("sunrise+00:30"), Slot("dawn", std::nullopt, "07:00"),
                                                   Slot("dusk+04:00")};
  const CLuventoSchedules schedules = WithSlots(c.zone, slots, std::pair(c.latitude, c.longitude));
  std::string problem;
  const CLuventoScheduleZone zone = *CLuventoScheduleZone::Locate(c.zone, problem);
  const CLuventoSlotCalendar calendar(zone, CLuventoSunTimes(c.latitude, c.longitude), c.latitude);

  // The calendar: one run or a said skip each day; the bounded slot always runs.
  std::map<std::pair<std::size_t, date::local_days>, ScheduleInstant> expected;
  int skipped = 0;
  const date::local_days last = first + date::days(366);
  for (std::size_t s = 0; s < slots.size(); ++s)
    // The day before too: its runs may reach past midnight into the year.
    for (date::local_days day = first - date::days(1); day <= last; day += date::days(1)) {
      const CLuventoSlotRun run = calendar.RunOn(slots[s], day);
      if (run.at) expected[{s, day}] = *run.at;
      if (day < first || day >= last) continue;
      if (!run.at) {
        EXPECT_NE(run.note.find(": skipped"), std::string::npos) << run.note;
      }
      if (s == 0 && !run.at) ++skipped;
      if (s == 1) {
        ASSERT_TRUE(run.at) << date::format("%F", day) << ": " << run.note;
        const auto local = zone.LocalTimeOfDay(*run.at);
        EXPECT_TRUE(local >= 16h && local <= 22h) << date::format("%F", day);
      }
    }
  EXPECT_GE(skipped, c.skippedAtLeast);
  if (c.skippedAtLeast == 0) {
    EXPECT_EQ(skipped, 0);
  }

  // The engine: exactly those runs, each once, on their computed times.
  const std::vector<Seen> seen = RunYear(schedules, first, 366);
  std::map<std::pair<std::size_t, ScheduleInstant>, int> counted;
  for (const Seen& s : seen) ++counted[{s.installation.Data1 - 1, s.at}];
  std::size_t inYear = 0;
  for (const auto& [key, at] : expected) {
    if (at < zone.DayStart(first) || at >= zone.DayStart(last)) continue;
    ++inYear;
    EXPECT_EQ((counted[{key.first, at}]), 1) << "slot " << key.first << " of " << date::format("%F", key.second);
  }
  EXPECT_EQ(seen.size(), inYear);
}

INSTANTIATE_TEST_SUITE_P(Latitudes, SunYear,
                         testing::Values(SunCase{"Europe/Berlin", 52.5, 13.4, 0},
                                         SunCase{"Europe/Oslo", 69.65, 18.96, 60},
                                         SunCase{"Arctic/Longyearbyen", 78.2, 15.6, 120}));

TEST(SunTimes, BerlinMidsummerAndWhatThePolarDaySays) {
  std::string problem;
  const date::local_days midsummer = date::local_days(date::year(2026) / 6 / 21);
  const CLuventoScheduleZone berlin = *CLuventoScheduleZone::Locate("Europe/Berlin", problem);
  const CLuventoSlotCalendar atBerlin(berlin, CLuventoSunTimes(52.5, 13.4), 52.5);
  const CLuventoSlotRun sunset = atBerlin.RunOn(Slot("sunset"), midsummer);
  ASSERT_TRUE(sunset.at);
  // About 21:32 summer time; a longitude taken the wrong way round is hours off.
  EXPECT_NEAR(std::chrono::duration<double>(berlin.LocalTimeOfDay(*sunset.at) - (21h + 32min)).count(), 0, 180);

  const CLuventoScheduleZone svalbard = *CLuventoScheduleZone::Locate("Arctic/Longyearbyen", problem);
  const CLuventoSlotCalendar atSvalbard(svalbard, CLuventoSunTimes(78.2, 15.6), 78.2);
  const CLuventoSlotRun bounded = atSvalbard.RunOn(Slot("sunset", std::nullopt, "22:00"), midsummer);
  ASSERT_TRUE(bounded.at);
  EXPECT_EQ(bounded.note, "no sunset on 21 June at 78.2 N: uses latest 22:00");
  EXPECT_EQ(svalbard.LocalTimeOfDay(*bounded.at), 22h);
  EXPECT_EQ(atSvalbard.RunOn(Slot("sunset"), midsummer).note, "no sunset on 21 June at 78.2 N: skipped");
  // In the polar night a rising that never comes would come late: the latest bound.
  const CLuventoSlotRun dark =
      atSvalbard.RunOn(Slot("sunrise", "06:00", "09:00"), date::local_days(date::year(2026) / 12 / 21));
  EXPECT_EQ(dark.note, "no sunrise on 21 December at 78.2 N: uses latest 09:00");
  // Without a location a sun slot says so instead of failing.
  const CLuventoSlotCalendar nowhere(berlin, std::nullopt);
  const CLuventoSlotRun none = nowhere.RunOn(Slot("dusk"), midsummer);
  EXPECT_FALSE(none.at);
  EXPECT_EQ(none.note, "no dusk without the project's location: skipped");
}

}  // namespace
