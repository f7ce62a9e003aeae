#include "schedules/LuventoSunTimes.h"

#include <libnova/solar.h>
#include <libnova/transform.h>

#include <cmath>

namespace {

constexpr double kUnixEpochJulianDay = 2440587.5;
constexpr double kSecondsPerDay = 86400.0;

double JulianDay(ScheduleInstant at) {
  return kUnixEpochJulianDay + static_cast<double>(at.time_since_epoch().count()) / kSecondsPerDay;
}

ScheduleInstant FromJulianDay(double jd) {
  return ScheduleInstant(std::chrono::seconds(std::llround((jd - kUnixEpochJulianDay) * kSecondsPerDay)));
}

}  // namespace

ScheduleInstant CLuventoSunTimes::MeanNoon(date::local_days day) const {
  // 12:00 of the day's date in mean solar time at the location; the equation of time
  // (a quarter of an hour at most) does not matter for the half-day windows around it.
  return ScheduleInstant(day.time_since_epoch()) + std::chrono::hours(12) -
         std::chrono::seconds(std::llround(longitude_ * 240.0));
}

CLuventoSunTimes::Answer CLuventoSunTimes::On(SunEvent event, date::local_days day) const {
  const auto key = std::pair(event, day);
  if (const auto found = known_.find(key); found != known_.end()) return found->second;
  if (known_.size() >= kKept) known_.clear();
  return known_.emplace(key, Compute(event, day)).first->second;
}

CLuventoSunTimes::Answer CLuventoSunTimes::Compute(SunEvent event, date::local_days day) const {
  const bool rising = event == SunEvent::Sunrise || event == SunEvent::Dawn;
  const double horizon = event == SunEvent::Sunrise || event == SunEvent::Sunset ? kRiseSetHorizon : kCivilHorizon;
  ln_lnlat_posn observer{longitude_, latitude_};  // libnova: longitude east positive

  // A day's rise is the one in the half day before its noon, its set the one in the half
  // day after: so a set after local midnight near the polar circle is still the evening's.
  const ScheduleInstant noon = MeanNoon(day);
  const ScheduleInstant from = rising ? noon - std::chrono::hours(12) : noon;
  const ScheduleInstant to = rising ? noon : noon + std::chrono::hours(12);

  // libnova answers with events near the moment asked about, to within about a day;
  // asking at moments around the window finds the event, and what lies outside it is
  // another day's.
  Answer answer;
  // The first probe nearly always finds it.
  for (const auto probe : {from, from - std::chrono::hours(12), to}) {
    if (answer.at) break;
    ln_rst_time rst{};
    if (ln_get_solar_rst_horizon(JulianDay(probe), &observer, horizon, &rst) != 0) continue;
    const double jd = rising ? rst.rise : rst.set;
    if (!std::isfinite(jd)) continue;
    const ScheduleInstant at = FromJulianDay(jd);
    if (at >= from && at <= to && (!answer.at || at < *answer.at)) answer.at = at;
  }
  if (!answer.at) {
    // No crossing in the window: the sun stays on one side of the horizon, the side it
    // is on at noon.
    ln_equ_posn equatorial{};
    ln_hrz_posn horizontal{};
    const double jd = JulianDay(noon);
    ln_get_solar_equ_coords(jd, &equatorial);
    ln_get_hrz_from_equ(&equatorial, &observer, jd, &horizontal);
    answer.polar = horizontal.alt > horizon ? Polar::AlwaysAbove : Polar::AlwaysBelow;
  }
  return answer;
}
