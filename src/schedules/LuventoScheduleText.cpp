/*
 * Reads and writes the text forms of a schedule's parts: day sets, clock times, a slot's time (a
 * clock time or a sun event with an offset), dates and value lists. Each Parse function either
 * returns the value, or returns nullopt and writes a reason people can read into `problem`. Each
 * Format function writes the form its reader takes. Day sets are bit masks with Sunday as bit 0.
 * Values are pairs of data point type and number, checked against the range table kQuantities.
 * Lower, Split, Number and HoursMinutes do the shared splitting and digit checks.
 */
#include "schedules/LuventoScheduleText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "model/LuventoDataPoint.h"

namespace schedule_text {
namespace {

// The index is the weekday number with Sunday at 0, the same numbering as
// date::weekday::c_encoding, so bit i of a day mask means kDayNames[i]; "mon" is index 1, bit
// 0x02.
const std::array<const char*, 7> kDayNames = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// One quantity a schedule can set: its name in text, its label for people, its data point type and
// the inclusive range a value must lie in.
struct Quantity {
  const char* name;
  const char* label;
  int type;
  double low;
  double high;
};
// ParseValues enforces these ranges; x and y take 150 to 700.
const std::array<Quantity, 9> kQuantities = {{
    {"lightness", "Lightness", LuventoTypeLightness, 0, 100},
    {"red", "Red", LuventoTypeRed, 0, 100},
    {"green", "Green", LuventoTypeGreen, 0, 100},
    {"blue", "Blue", LuventoTypeBlue, 0, 100},
    {"white", "White", LuventoTypeWhite, 0, 100},
    {"temperature", "Colour temperature", LuventoTypeColorTemperature, 2000, 10000},
    {"acv", "ACV", LuventoTypeAcv, 0, 100},
    {"x", "X", LuventoTypeX, 150, 700},
    {"y", "Y", LuventoTypeY, 150, 700},
}};

// Lowercases only ASCII letters and leaves every other byte as it is, so the locale plays no part.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Always returns at least one part: an empty text gives one empty part, and "a,,b" gives "a", "",
// "b"; a trailing separator adds an empty last part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Digits only, no sign or space: "7", "07".
std::optional<int> Number(const std::string& text) {
  // Four characters at most keeps the value well inside int and still fits a four-digit year;
  // requiring `end` to reach the text's end refuses trailing characters such as "7a".
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "HH:MM[:SS]" as hours, minutes and seconds, each in its range, the hours up to maxHours.
std::optional<std::chrono::seconds> HoursMinutes(const std::string& text, int maxHours) {
  // Takes exactly two or three parts: "7:05:30" gives 7*3600 + 5*60 + 30 = 25530 seconds. maxHours
  // is 23 for clock times and 99 for sun offsets.
  const std::vector<std::string> parts = Split(text, ':');
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  for (const std::string& part : parts)
    if (part.size() != 2 && !(part.size() == 1 && &part == &parts.front())) return std::nullopt;
  const auto h = Number(parts[0]), m = Number(parts[1]);
  // Without a third part the seconds count as 0.
  const auto s = parts.size() == 3 ? Number(parts[2]) : std::optional<int>(0);
  if (!h || !m || !s || *h > maxHours || *m > 59 || *s > 59) return std::nullopt;
  return std::chrono::seconds(*h * 3600 + *m * 60 + *s);
}

}  // namespace

// The keywords are matched after lowercasing. Anything else must be a comma list of three-letter
// names, each setting the bit of its index; a repeated name sets the same bit again. "Mon,Fri"
// gives 0x02|0x20 = 0x22. An empty text, or a space after a comma ("mon, tue"), fails as an
// unknown day.
std::optional<std::uint8_t> ParseDays(const std::string& text, std::string& problem) {
  const std::string lower = Lower(text);
  if (lower == "every" || lower == "every day" || lower == "daily") return kEveryDay;
  if (lower == "workdays") return kWorkdays;
  if (lower == "weekend") return kWeekend;
  std::uint8_t days = 0;
  for (const std::string& name : Split(lower, ',')) {
    std::size_t i = 0;
    while (i < kDayNames.size() && name != kDayNames[i]) ++i;
    if (i == kDayNames.size()) {
      problem = "unknown day \"" + name + "\" (every, workdays, weekend or mon,tue,wed,thu,fri,sat,sun)";
      return std::nullopt;
    }
    days |= static_cast<std::uint8_t>(1u << i);
  }
  return days;
}

// The keyword masks are tested first, so 0x3E comes out as "workdays", not as a list. Otherwise k
// runs 1..7 and k % 7 maps 7 to 0, which puts Sunday last: 0x21 gives "fri,sun". A mask of 0 gives
// an empty string.
std::string FormatDays(std::uint8_t days) {
  if (days == kEveryDay) return "every";
  if (days == kWorkdays) return "workdays";
  if (days == kWeekend) return "weekend";
  std::string text;
  for (std::size_t k = 1; k <= 7; ++k) {  // Monday first
    const std::size_t i = k % 7;
    if (days & (1u << i)) text += (text.empty() ? "" : ",") + std::string(kDayNames[i]);
  }
  return text;
}

std::optional<std::chrono::seconds> ParseClockTime(const std::string& text, std::string& problem) {
  // Hours are capped at 23, so "24:00" is refused.
  if (auto seconds = HoursMinutes(text, 23)) return seconds;
  problem = "\"" + text + "\" is no clock time (HH:MM or HH:MM:SS, 00:00 to 23:59:59)";
  return std::nullopt;
}

// Seconds are written only when the time is not a whole minute: 3600 gives "01:00" and 3661 gives
// "01:01:01". Hours are not wrapped, so 90000 gives "25:00".
std::string FormatClockTime(std::chrono::seconds seconds) {
  const long long s = seconds.count();
  char text[64];
  if (s % 60)
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld", s / 3600, s / 60 % 60);
  return text;
}

const char* SunEventName(SunEvent event) {
  switch (event) {
    case SunEvent::Sunrise:
      return "sunrise";
    case SunEvent::Sunset:
      return "sunset";
    case SunEvent::Dawn:
      return "dawn";
    case SunEvent::Dusk:
      return "dusk";
  }
  // Reached only for a value outside the four named events.
  return "";
}

// The event names are tried first, as prefixes of the lowercased text, and the rest must be empty
// or a sign followed by HH:MM[:SS]. "dusk-00:30" gives Dusk with -1800 s. A text that starts with
// an event name but has a bad rest fails at once, without trying it as a clock time. Only after
// that is it read as a clock time, and the clock reader's own message is replaced by a combined
// one.
std::optional<CLuventoSlotTime> ParseAt(const std::string& text, std::string& problem) {
  const std::string lower = Lower(text);
  for (SunEvent event : {SunEvent::Sunrise, SunEvent::Sunset, SunEvent::Dawn, SunEvent::Dusk}) {
    const std::string name = SunEventName(event);
    if (lower.compare(0, name.size(), name) != 0) continue;
    CLuventoSlotTime time;
    time.sun = event;
    const std::string offset = lower.substr(name.size());
    if (offset.empty()) return time;
    // Hours up to 99 are taken here so that "+05:00" gets the over-4-hours message rather than the
    // format message.
    const auto amount = (offset[0] == '+' || offset[0] == '-') ? HoursMinutes(offset.substr(1), 99) : std::nullopt;
    if (!amount) {
      problem = "\"" + text + "\" has no offset of the form +HH:MM or -HH:MM";
      return std::nullopt;
    }
    // The limit is inclusive: "+04:00" passes, while "+04:00:01" is refused.
    if (*amount > kLongestSunOffset) {
      problem = "the offset of \"" + text + "\" is over 4 hours";
      return std::nullopt;
    }
    time.seconds = offset[0] == '-' ? -*amount : *amount;
    return time;
  }
  std::string clockProblem;
  if (auto seconds = ParseClockTime(text, clockProblem)) {
    CLuventoSlotTime time;
    time.seconds = *seconds;
    return time;
  }
  problem = "\"" + text + "\" is neither a clock time (HH:MM[:SS]) nor sunrise, sunset, dawn or dusk with an offset";
  return std::nullopt;
}

// The sign comes from the seconds and the digits from their absolute value, so Sunset with -1800 s
// gives "sunset-00:30"; a zero offset is written as the bare event name.
std::string FormatAt(const CLuventoSlotTime& time) {
  if (!time.sun) return FormatClockTime(time.seconds);
  std::string text = SunEventName(*time.sun);
  if (time.seconds.count() != 0)
    text += (time.seconds.count() < 0 ? "-" : "+") + FormatClockTime(std::chrono::abs(time.seconds));
  return text;
}

// Takes "YYYY-MM-DD" with a four-digit year, or "MM-DD" with the year left at 0 for every year.
// Any other shape leaves month or day empty and fails.
std::optional<CLuventoScheduleDate> ParseDate(const std::string& text, std::string& problem) {
  const std::vector<std::string> parts = Split(text, '-');
  CLuventoScheduleDate date;
  // The year starts at 0 so that the two-part form passes the year check.
  std::optional<int> year = 0, month, day;
  if (parts.size() == 3 && parts[0].size() == 4) {
    year = Number(parts[0]);
    month = parts[1].size() == 2 ? Number(parts[1]) : std::nullopt;
    day = parts[2].size() == 2 ? Number(parts[2]) : std::nullopt;
  } else if (parts.size() == 2) {
    month = parts[0].size() == 2 ? Number(parts[0]) : std::nullopt;
    day = parts[1].size() == 2 ? Number(parts[1]) : std::nullopt;
  }
  // A yearly date is checked against a leap year, so that 02-29 stays possible.
  const bool valid = year && month && day &&
                     date::year_month_day(date::year(*year ? *year : 2024), date::month(static_cast<unsigned>(*month)),
                                          date::day(static_cast<unsigned>(*day)))
                         .ok() &&
                     (*year == 0 || *year >= 1970);
  // The combined check refuses "2026-02-29" (no such day) and any dated year before 1970, but
  // accepts "02-29" because a yearly date is checked against 2024.
  if (!valid) {
    problem = "\"" + text + "\" is no date (YYYY-MM-DD, or MM-DD for every year)";
    return std::nullopt;
  }
  date.year = *year;
  date.month = static_cast<unsigned>(*month);
  date.day = static_cast<unsigned>(*day);
  return date;
}

// A year of 0 selects the yearly "MM-DD" form.
std::string FormatDate(const CLuventoScheduleDate& date) {
  char text[32];
  if (date.year)
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", date.year, date.month, date.day);
  else
    std::snprintf(text, sizeof text, "%02u-%02u", date.month, date.day);
  return text;
}

// Reads a comma list of NAME=VALUE, keeping the input order: "lightness=30,acv=40" gives
// {(LuventoTypeLightness, 30), (LuventoTypeAcv, 40)}. Each item is checked in turn for a known
// name, a number, the range and a repeat. An empty text fails as the unknown quantity "".
std::optional<std::vector<std::pair<int, double>>> ParseValues(const std::string& text, std::string& problem) {
  std::vector<std::pair<int, double>> values;
  for (const std::string& item : Split(text, ',')) {
    const std::size_t eq = item.find('=');
    const std::string name = Lower(item.substr(0, eq));
    const Quantity* quantity = nullptr;
    for (const Quantity& q : kQuantities)
      if (name == q.name) quantity = &q;
    if (!quantity) {
      problem = "unknown quantity \"" + name + "\" (lightness, red, green, blue, white, temperature, acv, x, y)";
      return std::nullopt;
    }
    double value = 0;
    // An item without '=' gets an empty number, which the next check refuses.
    const std::string number = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars also reads "inf" and "nan"; isfinite refuses them. The whole text must be used
    // up, so "30%" fails.
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
      problem = "\"" + item + "\" gives no number (QUANTITY=VALUE)";
      return std::nullopt;
    }
    if (value < quantity->low || value > quantity->high) {
      char range[64];
      std::snprintf(range, sizeof range, "%g to %g", quantity->low, quantity->high);
      problem = std::string(quantity->name) + " " + number + " is outside " + range;
      return std::nullopt;
    }
    // The repeat is checked after the range, so a second lightness that is also out of range
    // reports the range.
    for (const auto& [type, v] : values)
      if (type == quantity->type) {
        problem = std::string(quantity->name) + " is given twice";
        return std::nullopt;
      }
    values.emplace_back(quantity->type, value);
  }
  return values;
}

namespace {
std::string ValueText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}
}  // namespace

// A type missing from kQuantities gets an empty name, as in "=30".
std::string FormatValues(const std::vector<std::pair<int, double>>& values) {
  std::string text;
  for (const auto& [type, value] : values)
    text += (text.empty() ? "" : ",") + QuantityName(type) + "=" + ValueText(value);
  return text;
}

std::string QuantityName(int type) {
  for (const Quantity& q : kQuantities)
    if (q.type == type) return q.name;
  return {};
}

// Unlike FormatValues, a type missing from kQuantities is left out entirely.
std::string DescribeValues(const std::vector<std::pair<int, double>>& values) {
  std::string text;
  for (const auto& [type, value] : values)
    for (const Quantity& q : kQuantities)
      if (q.type == type) text += (text.empty() ? "" : ", ") + std::string(q.label) + " " + ValueText(value);
  return text;
}

}  // namespace schedule_text
