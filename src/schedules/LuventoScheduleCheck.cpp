/*
 * Validates the schedules, their slots and the shared settings, returning the first problem as a
 * message or an empty string when there is none. Schedules checks the settings first, then each
 * schedule in list order. Each schedule checks its own fields and then each of its slots. A slot's
 * message is prefixed with the schedule's name and the slot's one-based number. A name clash is
 * reported at the second schedule of the pair.
 */
#include "schedules/LuventoScheduleCheck.h"

#include <cmath>
#include <cstdio>

#include "schedules/LuventoScheduleText.h"
#include "schedules/LuventoScheduleZone.h"

namespace schedule_check {
namespace {

// Lowers only ASCII letters and leaves the bytes of other UTF-8 characters unchanged, so
// uniqueness ignores case for A to Z alone.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// %g keeps the number short: 91.5 gives "91.5" and 1e300 gives "1e+300".
std::string Degrees(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::string Location(double latitude, double longitude, const std::string& zone) {
  // isfinite comes first because NaN fails every comparison and would otherwise pass the range
  // test.
  if (!std::isfinite(latitude) || latitude < -90 || latitude > 90)
    return "latitude " + Degrees(latitude) + " is outside -90 to 90 degrees";
  if (!std::isfinite(longitude) || longitude < -180 || longitude > 180)
    return "longitude " + Degrees(longitude) + " is outside -180 to 180 degrees";
  std::string problem;
  // An empty zone means the machine's zone and needs no lookup; when Locate refuses a name, the
  // message it leaves in problem is returned.
  if (!zone.empty() && !CLuventoScheduleZone::Locate(zone, problem)) return problem;
  return {};
}

std::string Settings(const CLuventoScheduleSettings& settings) {
  if (settings.latitude.has_value() != settings.longitude.has_value())
    return "the location needs both latitude and longitude";
  if (settings.catchUpWindow.count() < 0 || settings.catchUpWindow > kLongestCatchUpWindow)
    return "the catch-up window is outside 0 to 7 days";
  // When neither coordinate is set, both count as 0, which passes, so only the zone is really
  // checked.
  return Location(settings.latitude.value_or(0), settings.longitude.value_or(0), settings.zone);
}

std::string Slot(const CLuventoScheduleSlot& slot, const std::function<bool(const std::string&)>& sequenceExists) {
  if (slot.days == 0) return "the slot runs on no day";
  const CLuventoSlotTime& time = slot.time;
  if (time.sun) {
    if (std::chrono::abs(time.seconds) > schedule_text::kLongestSunOffset) return "the offset is over 4 hours";
  } else {
    if (time.seconds.count() < 0 || time.seconds >= std::chrono::hours(24)) return "the clock time is outside the day";
    // A clock time is fixed, so earliest and latest bounds are allowed only around a sun event.
    if (time.earliest || time.latest) return "earliest and latest bound a sun event only";
  }
  for (const auto& bound : {time.earliest, time.latest})
    if (bound && (bound->count() < 0 || *bound >= std::chrono::hours(24))) return "a bound is outside the day";
  // Both bounds lie in the same day: an earliest of 22 hours with a latest of 6 hours is refused
  // rather than read as spanning midnight.
  if (time.earliest && time.latest && *time.earliest > *time.latest)
    return "earliest " + schedule_text::FormatClockTime(*time.earliest) + " is after latest " +
           schedule_text::FormatClockTime(*time.latest);
  if (slot.from.has_value() != slot.to.has_value()) return "a date range needs both from and to";
  // A range that mixes an every-year end (year 0) with a dated end is refused.
  if (slot.from && (slot.from->year == 0) != (slot.to->year == 0))
    return "a date range is either every year (MM-DD) or dated (YYYY-MM-DD) at both ends";
  const CLuventoSlotAction& action = slot.action;
  if (action.fadeSeconds &&
      (!std::isfinite(*action.fadeSeconds) || *action.fadeSeconds < 0 || *action.fadeSeconds > kLongestFadeSeconds))
    return "the fade time is outside 0 to 86400 seconds";
  switch (action.kind) {
    case CLuventoSlotAction::Kind::Values:
      if (action.values.empty()) return "the slot sets no value";
      // The values are formatted and parsed back, so the text parser's own value rules apply to
      // them too.
      if (std::string problem; !schedule_text::ParseValues(schedule_text::FormatValues(action.values), problem))
        return problem;
      break;
    case CLuventoSlotAction::Kind::StartSequence:
      if (action.sequence.empty()) return "the slot names no sequence";
      if (sequenceExists && !sequenceExists(action.sequence))
        return "the sequence \"" + action.sequence + "\" does not exist";
      break;
    default:
      break;
  }
  return {};
}

std::string Schedule(const CLuventoSchedule& schedule, const std::function<bool(const std::string&)>& sequenceExists) {
  if (schedule.name.empty()) return "a schedule needs a name";
  // Bytes below 0x20 and DEL are refused; bytes from 0x80 up, which make up other UTF-8
  // characters, pass.
  for (unsigned char c : schedule.name)
    if (c < 0x20 || c == 0x7F) return "the schedule's name holds a control character";
  if (schedule.overrideMinutes &&
      (*schedule.overrideMinutes == 0 || *schedule.overrideMinutes > kLongestOverrideMinutes))
    return "schedule \"" + schedule.name + "\": the override minutes are outside 1 to 10080";
  for (std::size_t i = 0; i < schedule.slotList.size(); ++i)
    if (std::string problem = Slot(schedule.slotList[i], sequenceExists); !problem.empty())
      return "schedule \"" + schedule.name + "\", slot " + std::to_string(i + 1) + ": " + problem;
  return {};
}

std::string Schedules(const CLuventoSchedules& schedules,
                      const std::function<bool(const std::string&)>& sequenceExists) {
  if (std::string problem = Settings(schedules.settings); !problem.empty()) return problem;
  for (std::size_t i = 0; i < schedules.schedules.size(); ++i) {
    if (std::string problem = Schedule(schedules.schedules[i], sequenceExists); !problem.empty()) return problem;
    // Each schedule is compared with every earlier one, so the check is quadratic and reports the
    // later schedule of a clashing pair.
    for (std::size_t j = 0; j < i; ++j)
      if (Lower(schedules.schedules[j].name) == Lower(schedules.schedules[i].name))
        return "two schedules are named \"" + schedules.schedules[i].name + "\"";
  }
  return {};
}

}  // namespace schedule_check
