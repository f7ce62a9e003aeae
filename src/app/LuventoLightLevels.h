#pragma once
// The level each light comes back on at (its last lightness above 0), kept across restarts
// in a small file of the project's folder beside the project file, whose format it leaves
// alone. Home Assistant's bare ON needs it after the light was switched off and the program
// restarted.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/LuventoProjectSideFile.h"
#include "platform/Guid.h"

class CLuventoLightLevels {
 public:
  static constexpr const char* kFileName = "LuventoLightLevels.json";

  explicit CLuventoLightLevels(std::filesystem::path projectFolder) : file_(std::move(projectFolder), kFileName) {}

  // The kept levels by installation; empty when there is no file. A file that does not
  // parse is moved aside (named with `now`), read as empty, and `problem` says why.
  std::map<GUID, double> Read(const std::string& now, std::string& problem) const;
  // Replaces the file atomically (owner only); the reason when it could not.
  std::string Write(const std::vector<std::pair<GUID, double>>& levels) const;

 private:
  CLuventoProjectSideFile file_;
};
