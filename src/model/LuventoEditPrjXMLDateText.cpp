/*
 * Turns a project time into local short date and time text, but only when the local time survives
 * a round trip through the automation variant date; otherwise the fixed invalid text is returned.
 * The civil-day helpers convert between day counts and calendar dates, the variant pair encodes
 * its backward-counting days, and Render picks the locale's formats.
 */
#include "model/LuventoEditPrjXMLDateText.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdint>
#include <ctime>

namespace {

constexpr const char* kInvalid = "Invalid DateTime";
// Seconds between the two epochs, so whole seconds since 1601 minus this gives a time_t.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, so a leap day is the last day of
  // the shifted year.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// The variant date of the automation types: days since 1899-12-30; before that day the
// integer part counts backwards while the fraction still counts the time forwards.
constexpr std::int64_t kVariantEpochDays = -25569;  // 1899-12-30 relative to 1970-01-01

bool ToVariantDate(const std::tm& tm, double& date) {
  const std::int64_t year = static_cast<std::int64_t>(tm.tm_year) + 1900;
  // Years outside 100 to 9999 make the round trip fail, so such times show the invalid text.
  if (year < 100 || year > 9999) return false;  // the variant date's range
  const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)) -
                            kVariantEpochDays;
  const double fraction = (tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec) / 86400.0;
  // Before day zero the fraction is subtracted: 1899-12-29 06:00 gives days -1 and fraction 0.25,
  // stored as -1.25.
  date = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
  return true;
}

bool FromVariantDate(double date, std::tm& tm) {
  if (!std::isfinite(date)) return false;
  const double whole = std::trunc(date);
  std::int64_t days = static_cast<std::int64_t>(whole);
  // Rounding to the second can reach 86400, which carries one day in the direction the integer
  // part counts.
  std::int64_t seconds = std::llround(std::fabs(date - whole) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    days += date >= 0 ? 1 : -1;
  }
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days + kVariantEpochDays, y, m, d);
  tm = std::tm{};
  tm.tm_year = static_cast<int>(y - 1900);
  tm.tm_mon = static_cast<int>(m) - 1;
  tm.tm_mday = static_cast<int>(d);
  tm.tm_hour = static_cast<int>(seconds / 3600);
  tm.tm_min = static_cast<int>(seconds / 60 % 60);
  tm.tm_sec = static_cast<int>(seconds % 60);
  return true;
}

bool SameMoment(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// Short date and time in the user's regional format; like the automation conversion, a
// midnight shows the date alone and the variant date's day zero shows the time alone.
std::string Render(const std::tm& tm, bool dateOnly, bool timeOnly) {
  // An empty name takes the time locale from the environment; the C locale is the fallback, and
  // the handle is freed after formatting.
  locale_t userLocale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (!userLocale) userLocale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  std::string format;
  if (!timeOnly) format += nl_langinfo_l(D_FMT, userLocale);
  if (!dateOnly && !timeOnly) format += ' ';
  if (!dateOnly) format += nl_langinfo_l(T_FMT, userLocale);
  char buffer[128];
  // strftime_l gives 0 when the text does not fit in 128 bytes, which yields an empty string.
  std::size_t n = strftime_l(buffer, sizeof buffer, format.c_str(), &tm, userLocale);
  freelocale(userLocale);
  return std::string(buffer, n);
}

}  // namespace

std::string FormatProjectDateText(FileTime time) {
  const std::time_t seconds = static_cast<std::time_t>(time / filetime::kPerSecond) - kSecondsFrom1601To1970;
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return kInvalid;
  double date = 0;
  std::tm back{};
  // Times whose fields do not come back unchanged from the variant date are shown as invalid.
  if (!ToVariantDate(local, date) || !FromVariantDate(date, back) || !SameMoment(local, back)) return kInvalid;
  const bool midnight = local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0;
  // Only 1899-12-30 truncates to zero, since any earlier day is at most -1.
  const bool dayZero = std::trunc(date) == 0;
  // Midnight on day zero takes the time-only branch, so it shows 00:00:00 rather than a date.
  return Render(local, midnight && !dayZero, dayZero);
}
