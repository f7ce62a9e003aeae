/*
 * Keeps the project's groups in one vector and enforces their rules on each change. Names are
 * checked and unique without regard to ASCII case, member groups must be known and form no cycle,
 * each installation appears once and gids are unique. Lookups are linear scans by folded name.
 * Add, Change, Rename and Remove check everything before they write, so a refused call leaves the
 * store as it was. PathTo and ResolveInstallations walk member groups depth first with an entered
 * set, which keeps even a stored cycle finite.
 */
#include "groups/LuventoGroups.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_set>

#include "platform/Utf8.h"

namespace {

// Only bytes below 0x80 go through std::tolower. Bytes of multi-byte UTF-8 pass unchanged, so "A"
// and "a" match while accented capitals and small letters stay distinct.
std::string Fold(const std::string& text) {
  std::string folded = text;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
  return folded;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string JoinPath(const std::vector<std::string>& path) {
  std::string text;
  for (const std::string& step : path) text += (text.empty() ? "" : " > ") + Quoted(step);
  return text;
}

}  // namespace

bool CLuventoGroups::SameName(const std::string& a, const std::string& b) { return Fold(a) == Fold(b); }

std::string CLuventoGroups::CheckName(const std::string& name) {
  if (name.empty()) return "a group needs a name";
  if (!IsCleanUtf8(name) || name.find_first_of("\t\r\n") != std::string::npos)
    return "a group's name must be text on one line";
  // Length is counted in UTF-8 characters, not bytes; the message shows the name shortened by
  // Utf8Abbreviate.
  if (Utf8Length(name) > kMaxNameChars)
    return "the name " + Quoted(Utf8Abbreviate(name, 64)) + " is longer than " + std::to_string(kMaxNameChars) +
           " characters";
  return {};
}

const CLuventoGroup* CLuventoGroups::Find(const std::string& name) const {
  for (const CLuventoGroup& group : groups_)
    if (SameName(group.name, name)) return &group;
  return nullptr;
}

const CLuventoGroup* CLuventoGroups::FindByGid(const GUID& gid) const {
  for (const CLuventoGroup& group : groups_)
    if (group.gid == gid) return &group;
  return nullptr;
}

CLuventoGroup* CLuventoGroups::FindMutable(const std::string& name) {
  // Reuses the const Find. The cast is sound because groups_ is not const within a non-const
  // member.
  return const_cast<CLuventoGroup*>(static_cast<const CLuventoGroups*>(this)->Find(name));
}

std::optional<std::vector<std::string>> CLuventoGroups::PathTo(const std::string& from, const std::string& to,
                                                               const CLuventoGroup& group) const {
  // Depth first over the member groups; each group is entered once, so that a damaged
  // file with a cycle of its own still ends.
  std::set<std::string> entered;
  std::vector<std::string> path;
  std::function<bool(const std::string&)> walk = [&](const std::string& name) {
    path.push_back(name);
    // The size check stops the start from matching itself at once, so PathTo(A, A) looks for a
    // real way back to A.
    if (path.size() > 1 && SameName(name, to)) return true;
    // A name already entered is not expanded again, but the match against `to` runs before this,
    // so a cycle is still reported. With A holding B and B holding A, the path is A, B, A, shown
    // as "A" > "B" > "A".
    if (entered.insert(Fold(name)).second) {
      // `group` stands in for its stored namesake, so a change is checked before it is stored, and
      // a group not yet added is found too.
      const CLuventoGroup* node = SameName(name, group.name) ? &group : Find(name);
      if (node)
        for (const std::string& member : node->groups)
          if (walk(member)) return true;
    }
    path.pop_back();
    return false;
  };
  if (walk(from)) return path;
  return std::nullopt;
}

std::string CLuventoGroups::CheckMembers(const CLuventoGroup& group) const {
  std::set<std::string> seen;
  for (const std::string& member : group.groups) {
    // A group naming itself passes this check and is caught as a cycle below: A holding "a" gives
    // the path A, a.
    if (!SameName(member, group.name) && !Find(member)) return "there is no group " + Quoted(member);
    // Compared folded, so "Hall" and "hall" count as the same group named twice.
    if (!seen.insert(Fold(member)).second) return "the group " + Quoted(member) + " is named twice";
  }
  if (auto cycle = PathTo(group.name, group.name, group))
    return "the group " + Quoted(group.name) + " would hold itself: " + JoinPath(*cycle);
  return {};
}

std::string CLuventoGroups::Add(CLuventoGroup group) {
  if (std::string problem = CheckName(group.name); !problem.empty()) return problem;
  if (Find(group.name)) return "there is already a group " + Quoted(Find(group.name)->name);
  if (groups_.size() >= kMaxGroups) return "a project holds at most " + std::to_string(kMaxGroups) + " groups";
  if (std::string problem = CheckMembers(group); !problem.empty()) return problem;
  // Each installation once: a group is a set.
  std::unordered_set<GUID> once;
  std::erase_if(group.installations, [&](const GUID& gid) { return !once.insert(gid).second; });
  // Every member is known here, because CheckMembers refused unknown names and a self-reference
  // counts as a cycle. So Find succeeds, and the stored spelling replaces the given one.
  for (std::string& member : group.groups) member = Find(member)->name;
  // A null gid, or one another group already has, is replaced with a fresh one, which keeps gids
  // unique.
  if (group.gid.IsNull() || FindByGid(group.gid)) group.gid = CoCreateGuid();
  groups_.push_back(std::move(group));
  return {};
}

std::string CLuventoGroups::Change(const CLuventoGroup& group) {
  CLuventoGroup* stored = FindMutable(group.name);
  if (!stored) return "there is no group " + Quoted(group.name);
  if (std::string problem = CheckMembers(group); !problem.empty()) return problem;
  CLuventoGroup changed = group;
  // Only installations and member groups come from `group`; the stored spelling and gid stay.
  changed.name = stored->name;
  changed.gid = stored->gid;
  std::unordered_set<GUID> once;
  std::erase_if(changed.installations, [&](const GUID& gid) { return !once.insert(gid).second; });
  for (std::string& member : changed.groups) member = Find(member)->name;
  *stored = std::move(changed);
  return {};
}

std::string CLuventoGroups::Rename(const std::string& name, const std::string& newName) {
  CLuventoGroup* stored = FindMutable(name);
  if (!stored) return "there is no group " + Quoted(name);
  if (std::string problem = CheckName(newName); !problem.empty()) return problem;
  // `other != stored` lets a group be renamed to another case of its own name.
  if (const CLuventoGroup* other = Find(newName); other && other != stored)
    return "there is already a group " + Quoted(other->name);
  const std::string old = stored->name;
  stored->name = newName;
  // Every reference, in any case, takes the new spelling, so later folded lookups still find the
  // group.
  for (CLuventoGroup& group : groups_)
    for (std::string& member : group.groups)
      if (SameName(member, old)) member = newName;
  return {};
}

std::string CLuventoGroups::Remove(const std::string& name) {
  const CLuventoGroup* stored = Find(name);
  if (!stored) return "there is no group " + Quoted(name);
  for (const CLuventoGroup& group : groups_)
    for (const std::string& member : group.groups)
      if (SameName(member, name))
        return "the group " + Quoted(stored->name) + " is held by the group " + Quoted(group.name) +
               "; take it out of that group first";
  // Erasing by address removes exactly the group found above.
  std::erase_if(groups_, [&](const CLuventoGroup& group) { return &group == stored; });
  return {};
}

std::vector<std::string> CLuventoGroups::RemoveInstallation(const GUID& installation) {
  std::vector<std::string> left;
  for (CLuventoGroup& group : groups_)
    if (std::erase(group.installations, installation) > 0) left.push_back(group.name);
  return left;
}

std::optional<std::vector<GUID>> CLuventoGroups::ResolveInstallations(const std::string& name) const {
  if (!Find(name)) return std::nullopt;
  std::vector<GUID> resolved;
  std::unordered_set<GUID> once;
  std::set<std::string> entered;
  std::function<void(const std::string&)> walk = [&](const std::string& groupName) {
    const CLuventoGroup* group = Find(groupName);
    // Unknown member names are skipped, and each group is entered once. With A{g1; B, C}, B{g2; C}
    // and C{g1, g3}, the result is g1, g2, g3.
    if (!group || !entered.insert(Fold(group->name)).second) return;
    for (const GUID& gid : group->installations)
      if (once.insert(gid).second) resolved.push_back(gid);
    for (const std::string& member : group->groups) walk(member);
  };
  walk(name);
  return resolved;
}
