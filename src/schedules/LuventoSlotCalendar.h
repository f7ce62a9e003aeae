#pragma once
// When a slot runs on a local day: whether the day is one of its days (weekdays, date
// range, exception dates), and the instant its time stands for that day: a clock time
// through the zone (skipped and repeated hours resolved as the zone says), a sun event
// plus its offset held within the bounds. A day without the sun event uses the bound that
// stands in for it, else the slot is skipped that day; the note says which. A run whose
// offset carries it over midnight still belongs to the day it was computed for.
#include <optional>
#include <string>

#include "schedules/LuventoSchedule.h"
#include "schedules/LuventoScheduleZone.h"
#include "schedules/LuventoSunTimes.h"

struct CLuventoSlotRun {
  std::optional<ScheduleInstant> at;  // none: the slot does not run that day
  std::string note;                   // a skip's reason or the bound used; empty otherwise
};

class CLuventoSlotCalendar {
 public:
  // sun: the project's location, none when it has none (sun slots are then skipped).
  CLuventoSlotCalendar(CLuventoScheduleZone zone, std::optional<CLuventoSunTimes> sun, double latitude = 0)
      : zone_(std::move(zone)), sun_(std::move(sun)), latitude_(latitude) {}

  const CLuventoScheduleZone& Zone() const { return zone_; }

  // Whether `day` is one of the slot's days (weekday, date range, no exception date).
  static bool IsSlotDay(const CLuventoScheduleSlot& slot, date::local_days day);
  // The slot's run on `day`; no instant and no note when the day is not one of its days.
  CLuventoSlotRun RunOn(const CLuventoScheduleSlot& slot, date::local_days day) const;

 private:
  CLuventoScheduleZone zone_;
  std::optional<CLuventoSunTimes> sun_;
  double latitude_;
};
