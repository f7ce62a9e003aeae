#include "schedules/LuventoScheduleOutlook.h"

#include <strings.h>
#include <algorithm>

namespace schedule_outlook {

std::vector<CLuventoScheduleOutlookEntry> Upcoming(const CLuventoSchedules& schedules,
                                                   const CLuventoSlotCalendar& calendar, ScheduleInstant from,
                                                   std::size_t count, const std::string& only) {
  std::vector<CLuventoScheduleOutlookEntry> entries;
  if (count == 0) return entries;
  const CLuventoScheduleZone& zone = calendar.Zone();
  const date::local_days first = zone.LocalDay(from);
  // A skipped day sorts at its start; a run may reach a day either side of its own.
  auto when = [&](const CLuventoScheduleOutlookEntry& e) { return e.at ? *e.at : zone.DayStart(e.day); };
  for (date::local_days day = first - date::days(1); day <= first + date::days(366); day += date::days(1)) {
    // Enough once the entries before the runs of days still to come are `count`.
    if (entries.size() >= count) {
      std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) { return when(a) < when(b); });
      if (when(entries[count - 1]) < zone.DayStart(day - date::days(1))) break;
    }
    for (const CLuventoSchedule& schedule : schedules.schedules) {
      if (only.empty() ? !schedule.enabled : strcasecmp(schedule.name.c_str(), only.c_str()) != 0) continue;
      for (std::size_t i = 0; i < schedule.slotList.size(); ++i) {
        CLuventoSlotRun run = calendar.RunOn(schedule.slotList[i], day);
        if (!run.at && run.note.empty()) continue;  // not one of the slot's days
        CLuventoScheduleOutlookEntry entry{schedule.name, i, day, run.at, std::move(run.note)};
        if (entry.at ? *entry.at <= from : day < first) continue;
        entries.push_back(std::move(entry));
      }
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) { return when(a) < when(b); });
  if (entries.size() > count) entries.resize(count);
  return entries;
}

}  // namespace schedule_outlook
