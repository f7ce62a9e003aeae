/*
 * Keeps a project's groups and scenes side by side and turns them to and from JSON. RenameGroup
 * and RemoveInstallation pass each change to both stores, so a scene's group name follows a rename
 * and a deleted installation leaves groups and scenes alike. FromJson reads leniently. The helpers
 * give empty or absent results for entries of the wrong type, and every entry the stores refuse is
 * reported as one text in `problems` instead of ending the read. Groups are read in two passes,
 * plain first and member groups second, and scenes follow after the groups.
 */
#include "groups/LuventoGroupBook.h"

#include "model/LuventoQuantityNames.h"

using nlohmann::json;

namespace {

// A missing key and a value that is not a string both give an empty string.
std::string TextOf(const json& value, const char* key) {
  const auto it = value.find(key);
  return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<GUID> GuidsOf(const json& value, const char* key, std::vector<std::string>& problems,
                          const std::string& owner) {
  std::vector<GUID> gids;
  const auto it = value.find(key);
  // A missing key, or one that is not an array, gives no GUIDs and no problem.
  if (it == value.end() || !it->is_array()) return gids;
  for (const json& item : *it) {
    // A non-string entry and a string that does not parse are both dropped, with one problem each:
    // ["x", 5] yields no GUIDs and two problems.
    std::optional<GUID> gid = item.is_string() ? GUID::Parse(item.get<std::string>()) : std::nullopt;
    if (gid)
      gids.push_back(*gid);
    else
      problems.push_back(owner + ": an installation that is no GUID was left out");
  }
  return gids;
}

std::optional<CLuventoSceneTarget> TargetOf(const json& item, std::vector<std::string>& problems,
                                            const std::string& owner) {
  // A target that is not an object is dropped without a problem, unlike one whose installation
  // does not parse.
  if (!item.is_object()) return std::nullopt;
  const std::optional<GUID> gid = GUID::Parse(TextOf(item, "installation"));
  if (!gid) {
    problems.push_back(owner + ": a target without an installation was left out");
    return std::nullopt;
  }
  CLuventoSceneTarget target{*gid, {}, TextOf(item, "sequence")};
  if (const auto values = item.find("values"); values != item.end() && values->is_object())
    for (const auto& [name, value] : values->items()) {
      const std::optional<int> type = LuventoQuantityByName(name);
      // A value is kept only when its name is a known quantity, it is a number and CheckValue
      // accepts it. Each other value is dropped on its own while the target keeps the rest:
      // {"lightness":40,"foo":1} keeps lightness and reports "foo".
      if (type && value.is_number() && CLuventoScenes::CheckValue(*type, value.get<double>()).empty())
        target.values[*type] = value.get<double>();
      else
        problems.push_back(owner + ": the value \"" + name + "\" was left out");
    }
  return target;
}

}  // namespace

// The scenes are renamed only when the groups accepted the new name, so a refused rename leaves
// both stores as they were.
std::string CLuventoGroupBook::RenameGroup(const std::string& name, const std::string& newName) {
  const CLuventoGroup* group = groups_.Find(name);
  const std::string old = group ? group->name : name;
  std::string problem = groups_.Rename(name, newName);
  if (problem.empty()) scenes_.RenameGroup(old, newName);
  return problem;
}

std::vector<std::string> CLuventoGroupBook::RemoveInstallation(const GUID& installation) {
  std::vector<std::string> left = groups_.RemoveInstallation(installation);
  // The group names come first, then the scene names; a group and a scene of the same name both
  // appear.
  for (std::string& scene : scenes_.RemoveInstallation(installation)) left.push_back(std::move(scene));
  return left;
}

// GUIDs are written with ToString36 and member groups by name, the forms FromJson reads back.
json CLuventoGroupBook::GroupToJson(const CLuventoGroup& group) {
  json installations = json::array();
  for (const GUID& gid : group.installations) installations.push_back(gid.ToString36());
  return {{"name", group.name},
          {"gid", group.gid.ToString36()},
          {"installations", installations},
          {"groups", group.groups}};
}

json CLuventoGroupBook::SceneToJson(const CLuventoScene& scene) {
  json targets = json::array();
  for (const CLuventoSceneTarget& target : scene.targets) {
    json values = json::object();
    for (const auto& [type, value] : target.values) values[LuventoQuantityName(type)] = value;
    json item = {{"installation", target.installation.ToString36()}, {"values", values}};
    // An empty sequence is left out of the file. A missing one reads back as empty, so the round
    // trip keeps it.
    if (!target.sequence.empty()) item["sequence"] = target.sequence;
    targets.push_back(std::move(item));
  }
  return {{"name", scene.name}, {"group", scene.group}, {"fadeMs", scene.fadeMs}, {"targets", targets}};
}

json CLuventoGroupBook::ToJson() const {
  json groups = json::array();
  for (const CLuventoGroup& group : groups_.All()) groups.push_back(GroupToJson(group));
  json scenes = json::array();
  for (const CLuventoScene& scene : scenes_.All()) scenes.push_back(SceneToJson(scene));
  return {{"groups", groups}, {"scenes", scenes}};
}

CLuventoGroupBook CLuventoGroupBook::FromJson(const json& value, std::vector<std::string>& problems) {
  CLuventoGroupBook book;
  if (!value.is_object()) {
    // A null value gives an empty book with no problem; any other non-object gives an empty book
    // and one problem.
    if (!value.is_null()) problems.push_back("the file holds no groups or scenes");
    return book;
  }
  // The groups first without their member groups, so that a group may name one written
  // after it; then their member groups, where a cycle is refused as it would be when made.
  std::vector<CLuventoGroup> read;
  if (const auto groups = value.find("groups"); groups != value.end() && groups->is_array())
    for (const json& item : *groups) {
      if (!item.is_object()) continue;
      // A missing or unparsable gid becomes GUID_NULL, which Add replaces with a fresh GUID.
      CLuventoGroup group{TextOf(item, "name"), {}, {}, GUID::Parse(TextOf(item, "gid")).value_or(GUID_NULL)};
      const std::string owner = "group \"" + group.name + "\"";
      group.installations = GuidsOf(item, "installations", problems, owner);
      if (const auto members = item.find("groups"); members != item.end() && members->is_array())
        for (const json& member : *members)
          if (member.is_string()) group.groups.push_back(member.get<std::string>());
      // When Add refuses (bad or duplicate name, kMaxGroups reached, an installation list it
      // rejects), the group is not kept in `read`, so its member groups are never applied.
      if (std::string problem = book.groups_.Add({group.name, group.installations, {}, group.gid}); !problem.empty()) {
        problems.push_back(owner + " was left out: " + problem);
        continue;
      }
      read.push_back(std::move(group));
    }
  for (const CLuventoGroup& group : read) {
    if (group.groups.empty()) continue;
    // Groups are changed in file order, so each sees the members given to earlier ones. With A
    // holding B and B holding A, A gets B, and B's change is refused because it closes the cycle.
    // B then keeps the group that Add stored, with no member groups.
    if (std::string problem = book.groups_.Change(group); !problem.empty())
      problems.push_back("group \"" + group.name + "\" keeps only its installations: " + problem);
  }
  if (const auto scenes = value.find("scenes"); scenes != value.end() && scenes->is_array())
    for (const json& item : *scenes) {
      if (!item.is_object()) continue;
      CLuventoScene scene;
      scene.name = TextOf(item, "name");
      scene.group = TextOf(item, "group");
      const std::string owner = "scene \"" + scene.name + "\"";
      // Only unsigned integers are taken, so a negative or fractional fade leaves 0. A larger
      // value is clamped to UINT32_MAX, and Store then refuses anything above kMaxFadeMs.
      if (const auto fade = item.find("fadeMs"); fade != item.end() && fade->is_number_unsigned())
        scene.fadeMs = static_cast<std::uint32_t>(std::min<std::uint64_t>(fade->get<std::uint64_t>(), UINT32_MAX));
      if (const auto targets = item.find("targets"); targets != item.end() && targets->is_array())
        for (const json& target : *targets)
          if (auto read = TargetOf(target, problems, owner)) scene.targets.push_back(std::move(*read));
      // Checked here because Store would otherwise replace the earlier scene of that name instead
      // of refusing it.
      if (book.scenes_.Find(scene.name)) {
        problems.push_back(owner + " was left out: there is already a scene of that name");
        continue;
      }
      if (std::string problem = book.scenes_.Store(std::move(scene)); !problem.empty())
        problems.push_back(owner + " was left out: " + problem);
    }
  return book;
}
