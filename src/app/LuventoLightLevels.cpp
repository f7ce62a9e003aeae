/*
 * Keeps the levels as a JSON object that maps installation ids to levels.
 */
#include "app/LuventoLightLevels.h"

using nlohmann::json;

std::map<GUID, double> CLuventoLightLevels::Read(const std::string& now, std::string& problem) const {
  std::map<GUID, double> levels;
  CLuventoProjectSideFile::Content content = file_.Read(now);
  if (!content.problem.empty()) {
    problem = content.problem + "; every light comes back at full level";
    return levels;
  }
  // A missing file gives null content and no problem, so the result is an empty map with no
  // message.
  if (content.value.is_null()) return levels;
  if (!content.value.is_object()) {
    problem = "the file " + file_.File().string() + " holds no levels; every light comes back at full level";
    return levels;
  }
  // Keys that are not ids, values that are not numbers, and levels not above 0 are skipped. A
  // level above 100 is capped, so 140 becomes 100 and -5 is dropped.
  for (const auto& [key, value] : content.value.items())
    if (auto gid = GUID::Parse(key); gid && value.is_number() && value.get<double>() > 0)
      levels[*gid] = std::min(value.get<double>(), 100.0);
  return levels;
}

std::string CLuventoLightLevels::Write(const std::vector<std::pair<GUID, double>>& levels) const {
  json j = json::object();
  for (const auto& [gid, level] : levels) j[gid.ToString36()] = level;
  return file_.Write(j);
}
