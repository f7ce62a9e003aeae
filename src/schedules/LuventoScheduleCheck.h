#pragma once
// What a schedule and the schedules' settings must be, checked wherever they are entered
// (the schedules file, the companion, the windows): the first fault with its reason.
#include <functional>
#include <string>

#include "schedules/LuventoSchedule.h"

namespace schedule_check {

constexpr std::uint32_t kLongestOverrideMinutes = 7 * 24 * 60;
constexpr double kLongestFadeSeconds = 24 * 60 * 60;
constexpr std::chrono::minutes kLongestCatchUpWindow{7 * 24 * 60};

// Empty when latitude, longitude and zone are fine.
std::string Location(double latitude, double longitude, const std::string& zone);
std::string Settings(const CLuventoScheduleSettings& settings);
// sequenceExists: whether a sequence of that name can be started; not asked when null.
std::string Slot(const CLuventoScheduleSlot& slot, const std::function<bool(const std::string&)>& sequenceExists = {});
std::string Schedule(const CLuventoSchedule& schedule,
                     const std::function<bool(const std::string&)>& sequenceExists = {});
// Every schedule, and names that are unique regardless of case.
std::string Schedules(const CLuventoSchedules& schedules,
                      const std::function<bool(const std::string&)>& sequenceExists = {});

}  // namespace schedule_check
