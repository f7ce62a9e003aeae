#pragma once
// The schedules as JSON, in the written forms people read ("workdays", "dusk-00:30",
// "lightness=30"), so that the file can be read and mended by hand. Reading checks
// everything and refuses the whole with the first fault's reason: a schedule is never
// half taken.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "schedules/LuventoSchedule.h"

namespace schedule_json {

nlohmann::json ToJson(const CLuventoSchedules& schedules);
std::optional<CLuventoSchedules> FromJson(const nlohmann::json& json, std::string& problem);

nlohmann::json SlotToJson(const CLuventoScheduleSlot& slot);

}  // namespace schedule_json
