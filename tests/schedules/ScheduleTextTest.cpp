// The written forms of schedules: what is taken, what is refused and why, and a file that
// reads back as it was written.
#include <gtest/gtest.h>

#include "model/LuventoDataPoint.h"
#include "schedules/LuventoScheduleCheck.h"
#include "schedules/LuventoScheduleJson.h"
#include "schedules/LuventoScheduleText.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

TEST(ScheduleText, ReadsWhatPeopleWriteAndWritesItBack) {
  std::string problem;
  // FormatDays gives a known set its name ("Sat,sun" becomes "weekend") and otherwise lists days
  // in lower case from Monday on, whatever order they were written in.
  EXPECT_EQ(schedule_text::ParseDays("workdays", problem), schedule_text::kWorkdays);
  EXPECT_EQ(schedule_text::FormatDays(*schedule_text::ParseDays("Sat,sun", problem)), "weekend");
  EXPECT_EQ(schedule_text::FormatDays(*schedule_text::ParseDays("fri,mon", problem)), "mon,fri");
  // The hour may have one digit and the seconds are optional.
  EXPECT_EQ(schedule_text::ParseClockTime("7:05:09", problem), 7h + 5min + 9s);
  // Sun event names match regardless of case. The offset -01:30 becomes -90 minutes, and FormatAt
  // writes it back in lower case.
  const auto at = schedule_text::ParseAt("Dusk-01:30", problem);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->sun, SunEvent::Dusk);
  EXPECT_EQ(at->seconds, -90min);
  EXPECT_EQ(schedule_text::FormatAt(*at), "dusk-01:30");
  EXPECT_EQ(schedule_text::FormatAt(*schedule_text::ParseAt("sunrise+04:00", problem)), "sunrise+04:00");
  // MM-DD means every year, so 02-29 is accepted, while 02-30 is refused below.
  EXPECT_EQ(schedule_text::FormatDate(*schedule_text::ParseDate("02-29", problem)), "02-29");
  // Values keep their written order and non-integers stay as given. DescribeValues uses display
  // names.
  const auto values = schedule_text::ParseValues("lightness=30,temperature=2700,x=312.5", problem);
  ASSERT_TRUE(values) << problem;
  EXPECT_EQ(schedule_text::FormatValues(*values), "lightness=30,temperature=2700,x=312.5");
  EXPECT_EQ(schedule_text::DescribeValues(*values), "Lightness 30, Colour temperature 2700, X 312.5");
}

TEST(ScheduleText, RefusesBadInputWithTheReason) {
  struct Case {
    std::string problem;
    std::string expected;
  };
  // Each helper runs one parser and returns only its problem text.
  auto days = [](const char* text) {
    std::string p;
    schedule_text::ParseDays(text, p);
    return p;
  };
  auto at = [](const char* text) {
    std::string p;
    schedule_text::ParseAt(text, p);
    return p;
  };
  auto values = [](const char* text) {
    std::string p;
    schedule_text::ParseValues(text, p);
    return p;
  };
  auto date = [](const char* text) {
    std::string p;
    schedule_text::ParseDate(text, p);
    return p;
  };
  // Ranges shown here: lightness 0 to 100, temperature 2000 to 10000, and sun offsets up to 4
  // hours (04:00 is accepted above, 04:01 is refused). "nan" does not count as a number.
  const Case cases[] = {
      {days("mon,funday"), "unknown day \"funday\" (every, workdays, weekend or mon,tue,wed,thu,fri,sat,sun)"},
      {at("25:00"), "\"25:00\" is neither a clock time (HH:MM[:SS]) nor sunrise, sunset, dawn or dusk with an offset"},
      {at("12:60"), "\"12:60\" is neither a clock time (HH:MM[:SS]) nor sunrise, sunset, dawn or dusk with an offset"},
      {at("dusk+04:01"), "the offset of \"dusk+04:01\" is over 4 hours"},
      {at("sunset 10"), "\"sunset 10\" has no offset of the form +HH:MM or -HH:MM"},
      {values("lightness=120"), "lightness 120 is outside 0 to 100"},
      {values("temperature=1500"), "temperature 1500 is outside 2000 to 10000"},
      {values("glow=3"), "unknown quantity \"glow\" (lightness, red, green, blue, white, temperature, acv, x, y)"},
      {values("red=1,red=2"), "red is given twice"},
      {values("red=nan"), "\"red=nan\" gives no number (QUANTITY=VALUE)"},
      {date("02-30"), "\"02-30\" is no date (YYYY-MM-DD, or MM-DD for every year)"},
      {schedule_check::Location(91, 0, ""), "latitude 91 is outside -90 to 90 degrees"},
      {schedule_check::Location(0, -181, ""), "longitude -181 is outside -180 to 180 degrees"},
      {schedule_check::Location(0, 0, "Mars/Olympus"), "the time zone \"Mars/Olympus\" is not known to this system"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.problem, c.expected);

  CLuventoScheduleSlot slot;
  slot.action.kind = CLuventoSlotAction::Kind::StartSequence;
  slot.action.sequence = "Sunrise";
  // The predicate reports that no sequence exists, so the named sequence is refused.
  EXPECT_EQ(schedule_check::Slot(slot, [](const std::string&) { return false; }),
            "the sequence \"Sunrise\" does not exist");
  // slot.time is not a sun event here, so an earliest bound is refused.
  slot.time.earliest = 6h;
  EXPECT_EQ(schedule_check::Slot(slot), "earliest and latest bound a sun event only");
}

TEST(ScheduleJson, AFileReadsBackAsWrittenAndAFaultRefusesTheWhole) {
  // CatchUpWindow is read as minutes (90). An exception may be MM-DD or a full date.
  const json file = json::parse(R"({
    "location": {"latitude": 78.2, "longitude": 15.6, "zone": "Arctic/Longyearbyen"},
    "CatchUpWindow": 90,
    "schedules": [{"name": "Façade", "enabled": false, "installations": ["Front", "Side"], "OverrideMinutes": 45,
      "slots": [
        {"days": "every", "at": "sunset", "latest": "22:00", "from": "10-01", "to": "03-31",
         "except": ["12-24", "2026-12-31"], "set": "lightness=60,white=100", "fade": 30},
        {"days": "mon,wed", "at": "23:30:15", "off": true},
        {"days": "weekend", "at": "dawn-00:15", "sequence": "Sunrise"},
        {"days": "workdays", "at": "08:00", "stop": true}]}]})");
  std::string problem;
  const auto schedules = schedule_json::FromJson(file, problem);
  ASSERT_TRUE(schedules) << problem;
  EXPECT_EQ(schedules->settings.catchUpWindow, 90min);
  EXPECT_EQ(schedules->schedules[0].slotList[0].exceptions.size(), 2u);
  // nlohmann::json compares by value, not key order, so this checks that every field, including
  // the capitalised key names, is written back.
  EXPECT_EQ(schedule_json::ToJson(*schedules), file);

  struct Case {
    const char* file;
    const char* problem;
  };
  // Slot faults carry the schedule name and the slot number from 1. Schedule names clash
  // regardless of case, and the message quotes the later one.
  const Case cases[] = {
      {R"({"schedules": [{"name": "A", "slots": [{"days": "every", "at": "25:00", "off": true}]}]})",
       "schedule \"A\", slot 1: \"25:00\" is neither a clock time (HH:MM[:SS]) nor sunrise, sunset, dawn or dusk "
       "with an offset"},
      {R"({"schedules": [{"name": "A", "slots": [{"days": "every", "at": "12:00", "off": true, "stop": true}]}]})",
       "schedule \"A\", slot 1: give exactly one of \"set\", \"sequence\", \"stop\" and \"off\""},
      {R"({"schedules": [{"name": "A"}, {"name": "a"}]})", "two schedules are named \"a\""},
      {R"({"location": {"latitude": 91, "longitude": 0}})", "latitude 91 is outside -90 to 90 degrees"},
      {R"({"location": {"latitude": 50}})", "the location needs both latitude and longitude"},
      {R"({"location": {"zone": "Europe/Atlantis"}})", "the time zone \"Europe/Atlantis\" is not known to this system"},
      {R"([1, 2])", "the schedules file holds no object"},
  };
  for (const Case& c : cases) {
    std::string reason;
    // Any single fault refuses the whole file, and the reason is still filled in.
    EXPECT_FALSE(schedule_json::FromJson(json::parse(c.file), reason)) << c.file;
    EXPECT_EQ(reason, c.problem);
  }
}

}  // namespace
