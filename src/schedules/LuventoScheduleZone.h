#pragma once
// The schedules' time zone (an IANA name, read from the system's zone database): which
// local day an instant falls on, and the instant a local clock time of a day stands for.
// A clock time the clocks skip (the night they go forward) stands for the moment the
// clocks jump, the first moment after the gap; one they pass twice (the night they go
// back) stands for its first pass. So every local day and clock time is exactly one instant.
#include <chrono>
#include <optional>
#include <string>

#include <date/date.h>
#include <date/tz.h>

using ScheduleInstant = std::chrono::sys_seconds;

class CLuventoScheduleZone {
 public:
  // The zone named, or nothing with the reason when the system does not know it.
  static std::optional<CLuventoScheduleZone> Locate(const std::string& name, std::string& problem);
  // The machine's zone; UTC with the reason when it cannot be told.
  static CLuventoScheduleZone Machine(std::string& problem);

  const std::string& Name() const { return name_; }
  date::local_days LocalDay(ScheduleInstant at) const;
  // The local time of day of `at`, seconds since the local midnight.
  std::chrono::seconds LocalTimeOfDay(ScheduleInstant at) const;
  // The instant of `secondsOfDay` on `day` (which may reach past midnight or before it).
  ScheduleInstant Resolve(date::local_days day, std::chrono::seconds secondsOfDay) const;
  // The local midnight that begins `day`, as an instant.
  ScheduleInstant DayStart(date::local_days day) const { return Resolve(day, std::chrono::seconds(0)); }
  // "2026-03-29 03:00" in this zone.
  std::string Format(ScheduleInstant at) const;

 private:
  CLuventoScheduleZone(const date::time_zone* zone, std::string name) : zone_(zone), name_(std::move(name)) {}
  const date::time_zone* zone_;
  std::string name_;
};
