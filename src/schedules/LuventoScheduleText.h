#pragma once
// The written forms of a schedule's parts, one reader and one writer each, shared by the
// schedules file, the companion and the windows: days ("every", "workdays", "weekend",
// "mon,tue,..."), clock times ("HH:MM[:SS]"), the slot's time ("19:00", "dusk-00:30"),
// dates ("2026-12-24", or "12-24" for every year) and values ("lightness=30,acv=40").
// A reader refuses what it cannot take with the reason.
#include <optional>
#include <string>

#include "schedules/LuventoSchedule.h"

namespace schedule_text {

constexpr std::uint8_t kEveryDay = 0x7F;
constexpr std::uint8_t kWorkdays = 0x3E;  // Monday to Friday
constexpr std::uint8_t kWeekend = 0x41;   // Saturday and Sunday
constexpr std::chrono::hours kLongestSunOffset{4};

std::optional<std::uint8_t> ParseDays(const std::string& text, std::string& problem);
std::string FormatDays(std::uint8_t days);

std::optional<std::chrono::seconds> ParseClockTime(const std::string& text, std::string& problem);
std::string FormatClockTime(std::chrono::seconds seconds);

// A clock time or a sun event with an offset; the bounds are left alone.
std::optional<CLuventoSlotTime> ParseAt(const std::string& text, std::string& problem);
std::string FormatAt(const CLuventoSlotTime& time);
const char* SunEventName(SunEvent event);

std::optional<CLuventoScheduleDate> ParseDate(const std::string& text, std::string& problem);
std::string FormatDate(const CLuventoScheduleDate& date);

// "lightness=30,temperature=3000": each quantity once, within its range.
std::optional<std::vector<std::pair<int, double>>> ParseValues(const std::string& text, std::string& problem);
std::string FormatValues(const std::vector<std::pair<int, double>>& values);
// "lightness", "temperature", ...; empty for a type no schedule sets.
std::string QuantityName(int type);
// "Lightness 30, Colour temperature 3000": for the lines people read.
std::string DescribeValues(const std::vector<std::pair<int, double>>& values);

}  // namespace schedule_text
