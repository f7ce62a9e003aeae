/*
 * Decides whether a slot runs on a local day and at which instant. IsSlotDay filters by weekday
 * bit, date range and exception dates, using Matches and InRange. RunOn then resolves a clock time
 * through the zone, or looks up the sun event in the CLuventoSunTimes cache, adds the offset and
 * applies the earliest and latest bounds.
 */
#include "schedules/LuventoSlotCalendar.h"

#include <cmath>
#include <cstdio>

#include "schedules/LuventoScheduleText.h"

namespace {

// A year of 0 in the schedule date matches that month and day in every year.
bool Matches(const CLuventoScheduleDate& date, const date::year_month_day& ymd) {
  return (date.year == 0 || date::year(date.year) == ymd.year()) && date::month(date.month) == ymd.month() &&
         date::day(date.day) == ymd.day();
}

// Month and day as one number, for yearly ranges.
unsigned MonthDay(unsigned month, unsigned day) { return month * 100 + day; }

// When both ends carry a year, whole dates are compared. Otherwise month*100+day is compared:
// 12-01 to 01-31 gives a=1201 and b=131, so Jan 15 (115) is inside and Jul 4 (704) is not.
bool InRange(const CLuventoScheduleDate& from, const CLuventoScheduleDate& to, const date::year_month_day& ymd) {
  if (from.year && to.year) {
    const date::local_days first{date::year(from.year) / date::month(from.month) / date::day(from.day)};
    const date::local_days last{date::year(to.year) / date::month(to.month) / date::day(to.day)};
    const date::local_days day{ymd};
    return day >= first && day <= last;
  }
  // Every year: a range may reach over the year's end (12-01 to 01-31).
  const unsigned d = MonthDay(unsigned(ymd.month()), unsigned(ymd.day()));
  const unsigned a = MonthDay(from.month, from.day), b = MonthDay(to.month, to.day);
  return a <= b ? (d >= a && d <= b) : (d >= a || d <= b);
}

// "21 June"
std::string DayText(date::local_days day) {
  // The month name comes from date::format's %B.
  return std::to_string(unsigned(date::year_month_day(day).day())) + date::format(" %B", day);
}

std::string LatitudeText(double latitude) {
  char text[32];
  // The hemisphere letter comes from the sign, so -69.6 is written "69.6 S".
  std::snprintf(text, sizeof text, "%g %s", std::fabs(latitude), latitude < 0 ? "S" : "N");
  return text;
}

}  // namespace

// Bit c_encoding of the mask (Sunday 0) matches the masks ParseDays builds. The range applies only
// when both from and to are set, and exception dates are checked last.
bool CLuventoSlotCalendar::IsSlotDay(const CLuventoScheduleSlot& slot, date::local_days day) {
  if (!(slot.days & (1u << date::weekday(day).c_encoding()))) return false;
  const date::year_month_day ymd{day};
  if (slot.from && slot.to && !InRange(*slot.from, *slot.to, ymd)) return false;
  for (const CLuventoScheduleDate& exception : slot.exceptions)
    if (Matches(exception, ymd)) return false;
  return true;
}

CLuventoSlotRun CLuventoSlotCalendar::RunOn(const CLuventoScheduleSlot& slot, date::local_days day) const {
  CLuventoSlotRun run;
  if (!IsSlotDay(slot, day)) return run;
  const CLuventoSlotTime& time = slot.time;
  if (!time.sun) {
    run.at = zone_.Resolve(day, time.seconds);
    return run;
  }
  const std::string event = schedule_text::SunEventName(*time.sun);
  if (!sun_) {
    run.note = "no " + event + " without the project's location: skipped";
    return run;
  }
  const CLuventoSunTimes::Answer sun = sun_->On(*time.sun, day);
  // The bounds are resolved on the same local day through the zone, like clock times.
  const auto earliest = time.earliest ? std::optional(zone_.Resolve(day, *time.earliest)) : std::nullopt;
  const auto latest = time.latest ? std::optional(zone_.Resolve(day, *time.latest)) : std::nullopt;
  if (!sun.at) {
    // The event would come late when the sun stays up and it is a setting, or stays down
    // and it is a rising: the latest bound stands in for it then, else the earliest.
    const bool setting = *time.sun == SunEvent::Sunset || *time.sun == SunEvent::Dusk;
    // Sunset with the sun always above gives late=true, so latest is used if it is set, else
    // earliest. Sunrise with the sun always above gives late=false, so earliest is preferred and
    // latest is used only when earliest is absent.
    const bool late = setting == (sun.polar == CLuventoSunTimes::Polar::AlwaysAbove);
    const bool useLatest = late ? latest.has_value() : !earliest.has_value() && latest.has_value();
    const std::string head = "no " + event + " on " + DayText(day) + " at " + LatitudeText(latitude_) + ": ";
    if (useLatest) {
      run.at = latest;
      run.note = head + "uses latest " + schedule_text::FormatClockTime(*time.latest);
    } else if (earliest) {
      run.at = earliest;
      run.note = head + "uses earliest " + schedule_text::FormatClockTime(*time.earliest);
    } else {
      run.note = head + "skipped";
    }
    return run;
  }
  // The offset is added to the event's instant; the earliest bound is tested before the latest.
  run.at = *sun.at + time.seconds;
  if (earliest && *run.at < *earliest) {
    run.at = earliest;
    run.note = "held at earliest " + schedule_text::FormatClockTime(*time.earliest);
  } else if (latest && *run.at > *latest) {
    run.at = latest;
    run.note = "held at latest " + schedule_text::FormatClockTime(*time.latest);
  }
  return run;
}
