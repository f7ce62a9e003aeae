#include "app/LuventoLightLevels.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/AtomicFile.h"

using nlohmann::json;

std::map<GUID, double> CLuventoLightLevels::Read(std::string& problem) const {
  std::map<GUID, double> levels;
  std::ifstream in(file_);
  if (!in) return levels;
  std::stringstream text;
  text << in.rdbuf();
  const json j = json::parse(text.str(), nullptr, false);
  if (!j.is_object()) {
    problem = "the file " + file_.string() + " does not parse; every light comes back at full level";
    return levels;
  }
  for (const auto& [key, value] : j.items())
    if (auto gid = GUID::Parse(key); gid && value.is_number() && value.get<double>() > 0)
      levels[*gid] = std::min(value.get<double>(), 100.0);
  return levels;
}

std::string CLuventoLightLevels::Write(const std::vector<std::pair<GUID, double>>& levels) const {
  json j = json::object();
  for (const auto& [gid, level] : levels) j[gid.ToString36()] = level;
  const std::error_code error = WriteFileAtomically(file_, j.dump(1), SecretFileModeFor(file_));
  return error ? error.message() : std::string();
}
