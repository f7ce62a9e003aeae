#pragma once
// When the sun rises and sets (and civil dawn and dusk begin and end) on a local day at the
// project's location, from libnova's rise/set computation with a horizon: -0.833 degrees
// for sunrise and sunset (refraction and the sun's radius), -6 degrees for civil dawn and
// dusk. Near the poles a day may have no such event; the answer then says whether the sun
// stays above or below that horizon.
#include <map>
#include <optional>
#include <utility>

#include "schedules/LuventoScheduleZone.h"

enum class SunEvent { Sunrise, Sunset, Dawn, Dusk };

class CLuventoSunTimes {
 public:
  static constexpr double kRiseSetHorizon = -0.833;
  static constexpr double kCivilHorizon = -6.0;

  enum class Polar { None, AlwaysAbove, AlwaysBelow };
  struct Answer {
    std::optional<ScheduleInstant> at;  // set when the event happens on the day
    Polar polar = Polar::None;          // why it does not
  };

  CLuventoSunTimes(double latitude, double longitude) : latitude_(latitude), longitude_(longitude) {}

  // The event of the date `day` (the first one, should there be two): a rise in the half
  // day before the day's noon, a set in the half day after it.
  Answer On(SunEvent event, date::local_days day) const;

 private:
  // libnova's solar positions take a good part of a millisecond: each day's events are
  // kept, up to kKept of them, then the memory starts afresh.
  static constexpr std::size_t kKept = 4096;

  ScheduleInstant MeanNoon(date::local_days day) const;
  Answer Compute(SunEvent event, date::local_days day) const;

  double latitude_;
  double longitude_;
  mutable std::map<std::pair<SunEvent, date::local_days>, Answer> known_;
};
