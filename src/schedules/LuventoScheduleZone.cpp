/*
 * Wraps a date-library time_zone pointer together with its name. The two factories turn the
 * library's lookup exceptions into a reason, and the conversions go through to_local and get_info.
 */
#include "schedules/LuventoScheduleZone.h"

#include <stdexcept>

// locate_zone throws for an unknown name; the catch turns that into nullopt with the reason.
std::optional<CLuventoScheduleZone> CLuventoScheduleZone::Locate(const std::string& name, std::string& problem) {
  try {
    return CLuventoScheduleZone(date::locate_zone(name), name);
  } catch (const std::exception&) {
    problem = "the time zone \"" + name + "\" is not known to this system";
    return std::nullopt;
  }
}

// Still returns a usable zone on failure: UTC, with `problem` set.
CLuventoScheduleZone CLuventoScheduleZone::Machine(std::string& problem) {
  try {
    const date::time_zone* zone = date::current_zone();
    return CLuventoScheduleZone(zone, std::string(zone->name()));
  } catch (const std::exception& e) {
    problem = std::string("the machine's time zone cannot be told (") + e.what() + "); schedules use UTC";
    return CLuventoScheduleZone(date::locate_zone("UTC"), "UTC");
  }
}

date::local_days CLuventoScheduleZone::LocalDay(ScheduleInstant at) const {
  // floor rounds toward minus infinity, so an instant before 1970 still falls on its own local
  // date.
  return date::floor<date::days>(zone_->to_local(at));
}

std::chrono::seconds CLuventoScheduleZone::LocalTimeOfDay(ScheduleInstant at) const {
  const date::local_seconds local = zone_->to_local(at);
  return local - date::floor<date::days>(local);
}

// An ordinary time subtracts the zone's offset: 19:00 local at +01:00 gives 18:00 UTC. A skipped
// time gives info.second.begin, the first instant under the new offset. A repeated time uses
// info.first, the offset in force before the clocks go back.
ScheduleInstant CLuventoScheduleZone::Resolve(date::local_days day, std::chrono::seconds secondsOfDay) const {
  const date::local_seconds local = day + secondsOfDay;
  const date::local_info info = zone_->get_info(local);
  switch (info.result) {
    case date::local_info::nonexistent:
      // The clocks jump over this time: it happens at the jump.
      return info.second.begin;
    case date::local_info::ambiguous:
      // The clocks pass it twice: the first pass, under the earlier offset.
      return ScheduleInstant(local.time_since_epoch() - info.first.offset);
    default:
      return ScheduleInstant(local.time_since_epoch() - info.first.offset);
  }
}

std::string CLuventoScheduleZone::Format(ScheduleInstant at) const {
  return date::format("%Y-%m-%d %H:%M:%S", zone_->to_local(at));
}
