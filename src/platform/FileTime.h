#pragma once
// Windows file times: 100-ns intervals since 1601-01-01 UTC, as kept in project files,
// packets and message records.
#include <cstdint>
#include <ctime>
#include <string>

using FileTime = std::uint64_t;

namespace filetime {

constexpr FileTime kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 as a file time
constexpr FileTime kPerSecond = 10000000ULL;
constexpr FileTime kPerMillisecond = 10000ULL;

FileTime FromTimespec(const timespec& ts);
timespec ToTimespec(FileTime ft);
FileTime FromUnixSeconds(std::time_t seconds);
std::time_t ToUnixSeconds(FileTime ft);

// Broken-down local time of the machine, with the milliseconds left over.
std::tm ToLocalTm(FileTime ft, int* milliseconds = nullptr);
// Broken-down UTC.
std::tm ToUtcTm(FileTime ft, int* milliseconds = nullptr);
// A local broken-down time back to a file time; false when it does not exist.
bool FromLocalTm(std::tm tm, FileTime& out);

// strftime on the local time of ft.
std::string FormatLocal(FileTime ft, const char* format);
// ISO 8601 in the machine's zone, to the second, with the zone's offset:
// "2026-03-29T03:00:00+02:00".
std::string FormatLocalIso8601(FileTime ft);

}  // namespace filetime
