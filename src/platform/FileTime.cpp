/*
 * Converts between file times and Unix time by shifting by kUnixEpoch and scaling 100-ns ticks;
 * calendar fields and text are built on those conversions through localtime_r, gmtime_r, mktime
 * and strftime.
 */
#include "platform/FileTime.h"

namespace filetime {

FileTime FromTimespec(const timespec& ts) {
  return kUnixEpoch + static_cast<FileTime>(ts.tv_sec) * kPerSecond + static_cast<FileTime>(ts.tv_nsec) / 100;
}

timespec ToTimespec(FileTime ft) {
  timespec ts{};
  // Times before 1970 come out as the zero timespec, so the unsigned subtraction below never
  // wraps.
  if (ft < kUnixEpoch) return ts;
  FileTime since = ft - kUnixEpoch;
  ts.tv_sec = static_cast<std::time_t>(since / kPerSecond);
  // Example: 15000000 ticks past the epoch give 1 second and 5000000 ticks left over, that is
  // 500000000 ns.
  ts.tv_nsec = static_cast<long>((since % kPerSecond) * 100);
  return ts;
}

FileTime FromUnixSeconds(std::time_t seconds) {
  return kUnixEpoch + static_cast<FileTime>(seconds) * kPerSecond;
}

std::time_t ToUnixSeconds(FileTime ft) { return ToTimespec(ft).tv_sec; }

std::tm ToLocalTm(FileTime ft, int* milliseconds) {
  timespec ts = ToTimespec(ft);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  if (milliseconds) *milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
  return tm;
}

std::tm ToUtcTm(FileTime ft, int* milliseconds) {
  timespec ts = ToTimespec(ft);
  std::tm tm{};
  gmtime_r(&ts.tv_sec, &tm);
  if (milliseconds) *milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
  return tm;
}

bool FromLocalTm(std::tm tm, FileTime& out) {
  // -1 lets mktime work out whether daylight saving applies, instead of trusting the caller's
  // field.
  tm.tm_isdst = -1;
  std::time_t t = mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  out = FromUnixSeconds(t);
  return true;
}

std::string FormatLocal(FileTime ft, const char* format) {
  std::tm tm = ToLocalTm(ft);
  char buf[256];
  std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

std::string FormatLocalIso8601(FileTime ft) {
  const std::string text = FormatLocal(ft, "%Y-%m-%dT%H:%M:%S%z");
  // strftime gives the offset as +hhmm; the extended form of the date wants +hh:mm.
  if (text.size() < 5) return text;
  // The last two characters are the offset's minutes: "...+0200" splits into "...+02" and "00".
  const std::size_t minutes = text.size() - 2;
  return text.substr(0, minutes) + ":" + text.substr(minutes);
}

}  // namespace filetime
