/*
 * Keeps the project's scenes in one vector and checks each edit. Names follow the group rules and
 * are unique without regard to case, values must be known finite quantities, a fade lasts at most
 * kMaxFadeMs, and an installation appears once per scene. Store checks the whole scene, then
 * either replaces the scene of that name under its stored spelling or appends a new one below
 * kMaxScenes. The value and sequence editors create a target when needed and drop it once it holds
 * neither values nor a sequence. RenameGroup and RemoveInstallation keep the scenes in step with
 * the groups and with deleted installations.
 */
#include "groups/LuventoScenes.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "groups/LuventoGroups.h"
#include "model/LuventoInstallation.h"
#include "model/LuventoQuantityNames.h"
#include "platform/Utf8.h"

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string NoScene(const std::string& name) { return "there is no scene " + Quoted(name); }

// The scene's name follows the groups' rules, said of a scene.
std::string CheckSceneName(const std::string& name) {
  // Checked first so that the message speaks of a scene; CheckName's own empty-name text speaks of
  // a group.
  if (name.empty()) return "a scene needs a name";
  std::string problem = CLuventoGroups::CheckName(name);
  // Only the phrase "a group's", 9 characters long, is swapped; other texts from CheckName pass
  // unchanged.
  if (const auto at = problem.find("a group's"); at != std::string::npos) problem.replace(at, 9, "a scene's");
  return problem;
}

}  // namespace

std::string CLuventoScenes::CheckValue(int type, double value) {
  // An empty name from LuventoQuantityName marks a quantity a scene cannot hold.
  if (LuventoQuantityName(type).empty())
    return "a scene holds only red green blue white colortemp acv lightness x y ext";
  // std::isfinite refuses NaN and both infinities; the range is not checked here.
  if (!std::isfinite(value)) return "the value of " + LuventoQuantityName(type) + " is not a number";
  return {};
}

CLuventoSceneTarget CLuventoScenes::TargetShownBy(const CLuventoInstallation& installation) {
  CLuventoSceneTarget target{installation.GetGid(), {}, {}};
  const int last = installation.GetLastColourType();
  // A last colour type of 0 means none was written, and the red channel's kind stands for the four
  // channels. ACV and lightness are added whatever the kind.
  std::vector<int> types = LuventoGroupTypes(last == 0 ? LuventoTypeRed : last);
  types.push_back(LuventoTypeAcv);
  types.push_back(LuventoTypeLightness);
  for (int type : types) target.values[type] = installation.GetDataPointByType(type)->GetValue();
  return target;
}

const CLuventoScene* CLuventoScenes::Find(const std::string& name) const {
  for (const CLuventoScene& scene : scenes_)
    if (CLuventoGroups::SameName(scene.name, name)) return &scene;
  return nullptr;
}

CLuventoScene* CLuventoScenes::FindMutable(const std::string& name) {
  return const_cast<CLuventoScene*>(static_cast<const CLuventoScenes*>(this)->Find(name));
}

std::string CLuventoScenes::Store(CLuventoScene scene) {
  if (std::string problem = CheckSceneName(scene.name); !problem.empty()) return problem;
  if (scene.fadeMs > kMaxFadeMs) return "a scene's fade lasts at most a day";
  std::unordered_set<GUID> once;
  for (const CLuventoSceneTarget& target : scene.targets) {
    // The first problem found ends the check, and nothing is stored.
    if (!once.insert(target.installation).second)
      return "the installation " + target.installation.ToString36() + " is named twice";
    for (const auto& [type, value] : target.values)
      if (std::string problem = CheckValue(type, value); !problem.empty()) return problem;
    if (!target.sequence.empty() && !IsCleanUtf8(target.sequence)) return "a sequence's name must be text";
  }
  // Replacing does not count against kMaxScenes, since the number of scenes does not grow.
  if (CLuventoScene* stored = FindMutable(scene.name)) {
    scene.name = stored->name;
    *stored = std::move(scene);
    return {};
  }
  if (scenes_.size() >= kMaxScenes) return "a project holds at most " + std::to_string(kMaxScenes) + " scenes";
  scenes_.push_back(std::move(scene));
  return {};
}

std::string CLuventoScenes::Rename(const std::string& name, const std::string& newName) {
  CLuventoScene* stored = FindMutable(name);
  if (!stored) return NoScene(name);
  if (std::string problem = CheckSceneName(newName); !problem.empty()) return problem;
  // `other != stored` lets a scene be renamed to another case of its own name.
  if (const CLuventoScene* other = Find(newName); other && other != stored)
    return "there is already a scene " + Quoted(other->name);
  stored->name = newName;
  return {};
}

std::string CLuventoScenes::Remove(const std::string& name) {
  const CLuventoScene* stored = Find(name);
  if (!stored) return NoScene(name);
  std::erase_if(scenes_, [&](const CLuventoScene& scene) { return &scene == stored; });
  return {};
}

std::string CLuventoScenes::SetFade(const std::string& name, std::uint32_t fadeMs) {
  CLuventoScene* stored = FindMutable(name);
  if (!stored) return NoScene(name);
  if (fadeMs > kMaxFadeMs) return "a scene's fade lasts at most a day";
  stored->fadeMs = fadeMs;
  return {};
}

std::string CLuventoScenes::SetValue(const std::string& name, const GUID& installation, int type, double value) {
  CLuventoScene* stored = FindMutable(name);
  if (!stored) return NoScene(name);
  if (std::string problem = CheckValue(type, value); !problem.empty()) return problem;
  auto target = std::find_if(stored->targets.begin(), stored->targets.end(),
                             [&](const CLuventoSceneTarget& t) { return t.installation == installation; });
  // A new target is appended with no values or sequence, and the value is then set on it.
  if (target == stored->targets.end()) target = stored->targets.insert(stored->targets.end(), {installation, {}, {}});
  target->values[type] = value;
  return {};
}

std::string CLuventoScenes::RemoveValue(const std::string& name, const GUID& installation, int type) {
  CLuventoScene* stored = FindMutable(name);
  if (!stored) return NoScene(name);
  auto target = std::find_if(stored->targets.begin(), stored->targets.end(),
                             [&](const CLuventoSceneTarget& t) { return t.installation == installation; });
  // Refused both when the installation has no target and when its target holds no value of that
  // type.
  if (target == stored->targets.end() || target->values.erase(type) == 0)
    return "the scene " + Quoted(stored->name) + " holds no " + LuventoQuantityName(type) + " for that installation";
  // The target is removed once it holds nothing, so a scene keeps no target that does nothing.
  if (target->values.empty() && target->sequence.empty()) stored->targets.erase(target);
  return {};
}

std::string CLuventoScenes::SetSequence(const std::string& name, const GUID& installation,
                                        const std::string& sequence) {
  CLuventoScene* stored = FindMutable(name);
  if (!stored) return NoScene(name);
  if (!IsCleanUtf8(sequence)) return "a sequence's name must be text";
  auto target = std::find_if(stored->targets.begin(), stored->targets.end(),
                             [&](const CLuventoSceneTarget& t) { return t.installation == installation; });
  if (target == stored->targets.end()) {
    // Clearing the sequence of an installation the scene lacks succeeds without creating a target.
    if (sequence.empty()) return {};
    target = stored->targets.insert(stored->targets.end(), {installation, {}, {}});
  }
  target->sequence = sequence;
  // Setting an empty sequence on a target without values removes that target.
  if (target->values.empty() && target->sequence.empty()) stored->targets.erase(target);
  return {};
}

void CLuventoScenes::RenameGroup(const std::string& name, const std::string& newName) {
  for (CLuventoScene& scene : scenes_)
    if (CLuventoGroups::SameName(scene.group, name)) scene.group = newName;
}

std::vector<std::string> CLuventoScenes::RemoveInstallation(const GUID& installation) {
  std::vector<std::string> left;
  for (CLuventoScene& scene : scenes_)
    if (std::erase_if(scene.targets, [&](const CLuventoSceneTarget& t) { return t.installation == installation; }) > 0)
      left.push_back(scene.name);
  return left;
}
