#pragma once
// The coming runs of schedules with their computed times, for people to read (the
// companion's "next", the windows): per slot and day the instant it runs, or the day it is
// skipped, with what the day says (no sun event, a bound used), in order of time.
#include <optional>
#include <string>
#include <vector>

#include "schedules/LuventoSchedule.h"
#include "schedules/LuventoSlotCalendar.h"

struct CLuventoScheduleOutlookEntry {
  std::string schedule;
  std::size_t slot = 0;  // 0-based
  date::local_days day;
  std::optional<ScheduleInstant> at;  // none: skipped that day
  std::string note;
};

namespace schedule_outlook {

// The first `count` entries after `from` (skips count too) of the enabled schedules, or of
// the one named; at most a year ahead.
std::vector<CLuventoScheduleOutlookEntry> Upcoming(const CLuventoSchedules& schedules,
                                                   const CLuventoSlotCalendar& calendar, ScheduleInstant from,
                                                   std::size_t count, const std::string& only = {});

}  // namespace schedule_outlook
