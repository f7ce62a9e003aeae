#pragma once
// The project's groups and scenes together, as their file keeps them: a scene follows the
// rename of the group it was stored from, and an installation deleted from the project
// leaves both. The file's form:
//   {"groups":[{"name":..,"gid":..,"installations":[GUID..],"groups":[name..]}],
//    "scenes":[{"name":..,"group":..,"fadeMs":..,
//               "targets":[{"installation":GUID,"values":{"lightness":40,..},"sequence":..}]}]}
// Reading is lenient: an entry that does not fit is left out and said so.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "groups/LuventoGroups.h"
#include "groups/LuventoScenes.h"

class CLuventoGroupBook {
 public:
  CLuventoGroups& Groups() { return groups_; }
  const CLuventoGroups& Groups() const { return groups_; }
  CLuventoScenes& Scenes() { return scenes_; }
  const CLuventoScenes& Scenes() const { return scenes_; }

  std::string RenameGroup(const std::string& name, const std::string& newName);
  // The groups and scenes the installation left (the caller says so).
  std::vector<std::string> RemoveInstallation(const GUID& installation);

  nlohmann::json ToJson() const;
  // The book a file holds; what was left out, one text each, in `problems`.
  static CLuventoGroupBook FromJson(const nlohmann::json& json, std::vector<std::string>& problems);

  static nlohmann::json GroupToJson(const CLuventoGroup& group);
  static nlohmann::json SceneToJson(const CLuventoScene& scene);

 private:
  CLuventoGroups groups_;
  CLuventoScenes scenes_;
};
