/*
 * Holds the project's groups, each with its last known state, under one mutex, and converts
 * between them and the page's JSON. Replace installs a new list with every state reset, and
 * SetState records a state, returning a "group" event only when the state differs. Snapshot
 * serialises the whole list for a connecting page. Command checks a page's body against the
 * current list, while the static Edit checks only the body's shape and syntax.
 */
#include "web/KelWebGroupsView.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Compact output with no indentation; invalid UTF-8, for example in a group name, is replaced
// rather than throwing.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json StateJson(const CKelWebGroupState& state) {
  json out = {{"on", state.on}, {"available", state.available}};
  // An absent lightness or colour becomes JSON null, which is how the page learns the members
  // differ.
  out["lightness"] = state.lightness ? json(*state.lightness) : json(nullptr);
  out["colour"] = state.colour ? json(*state.colour) : json(nullptr);
  return out;
}

}  // namespace

void CKelWebGroupsView::Replace(std::vector<CKelWebGroup> groups) {
  std::lock_guard lock(mutex_);
  groups_.clear();
  // States start at their defaults (off, unavailable, mixed) until SetState reports the real ones.
  for (CKelWebGroup& group : groups) groups_.push_back({std::move(group), {}});
}

std::string CKelWebGroupsView::Snapshot() const {
  std::lock_guard lock(mutex_);
  json list = json::array();
  for (const Entry& entry : groups_) {
    auto texts = [](const std::vector<GUID>& gids) {
      json out = json::array();
      for (const GUID& gid : gids) out.push_back(gid.ToString36());
      return out;
    };
    list.push_back(
        {{"gid", entry.group.gid.ToString36()},
         {"name", entry.group.name},
         {"installations", texts(entry.group.installations)},
         {"scenes", entry.group.scenes},
         {"state", StateJson(entry.state)},
         {"own", {{"installations", texts(entry.group.ownInstallations)}, {"groups", texts(entry.group.ownGroups)}}}});
  }
  return Dump({{"groups", list}});
}

std::optional<CKelWebEvent> CKelWebGroupsView::SetState(const GUID& group, const CKelWebGroupState& state) {
  std::lock_guard lock(mutex_);
  auto entry = std::find_if(groups_.begin(), groups_.end(), [&](const Entry& e) { return e.group.gid == group; });
  // Returns nothing for an unknown group and for an unchanged state, so no event goes out when
  // nothing changed.
  if (entry == groups_.end() || entry->state == state) return std::nullopt;
  entry->state = state;
  json data = StateJson(state);
  // The event carries only this group's state and gid, far less than a snapshot.
  data["gid"] = group.ToString36();
  return CKelWebEvent{"group", Dump(data)};
}

std::optional<CKelWebGroupCommand> CKelWebGroupsView::Command(const std::string& body, std::string& problem,
                                                              std::string& name) const {
  // Parsing without exceptions: a malformed body yields a discarded value, which is not an object
  // and so gets "a group expected".
  const json command = json::parse(body, nullptr, false);
  if (!command.is_object() || !command.contains("group") || !command["group"].is_string()) {
    problem = "a group expected";
    return std::nullopt;
  }
  // A gid that does not parse never matches in the search below, so it gets the same "no such
  // group" answer as an unknown one.
  const std::optional<GUID> gid = GUID::Parse(command["group"].get<std::string>());
  std::lock_guard lock(mutex_);
  auto entry = std::find_if(groups_.begin(), groups_.end(), [&](const Entry& e) { return gid && e.group.gid == *gid; });
  if (entry == groups_.end()) {
    problem = "no such group in this project";
    return std::nullopt;
  }
  // The name is filled in before the remaining checks, so the caller has it even when the command
  // is refused.
  name = entry->group.name;
  CKelWebGroupCommand out{*gid, std::nullopt, {}, 0};
  if (command.contains("lightness")) {
    if (!command["lightness"].is_number() || !std::isfinite(command["lightness"].get<double>())) {
      problem = "the lightness is not a number";
      return std::nullopt;
    }
    // Out-of-range values are clamped, not refused: 150 becomes 100 and -5 becomes 0.
    out.lightness = std::clamp(command["lightness"].get<double>(), 0.0, 100.0);
  }
  if (command.contains("scene")) {
    const json& scene = command["scene"];
    // The scene must match one of this group's stored scene names exactly.
    if (!scene.is_string() || std::find(entry->group.scenes.begin(), entry->group.scenes.end(),
                                        scene.get<std::string>()) == entry->group.scenes.end()) {
      problem = "no such scene of this group";
      return std::nullopt;
    }
    out.scene = scene.get<std::string>();
  }
  if (command.contains("fadeMs")) {
    // Negative or fractional values fail is_number_unsigned; the maximum, 86400000, is 24 hours,
    // so 90000000 is refused.
    if (!command["fadeMs"].is_number_unsigned() || command["fadeMs"].get<std::uint64_t>() > kMaxFadeMs) {
      problem = "the fade is 0 to 86400000 ms";
      return std::nullopt;
    }
    out.fadeMs = static_cast<std::uint32_t>(command["fadeMs"].get<std::uint64_t>());
  }
  // A lightness and a scene may both be given, but a body carrying only fadeMs is refused.
  if (!out.lightness && out.scene.empty()) {
    problem = "a lightness or a scene expected";
    return std::nullopt;
  }
  return out;
}

std::optional<CKelWebGroupEdit> CKelWebGroupsView::Edit(const std::string& body, std::string& problem) {
  // Static and lock-free: nothing here checks that the group or its members exist in the project.
  const json edit = json::parse(body, nullptr, false);
  // Yields an empty string for a key that is absent or not a string.
  auto text = [&](const char* key) {
    return edit.contains(key) && edit[key].is_string() ? edit[key].get<std::string>() : std::string();
  };
  // An absent list is accepted as empty; a present one must be an array whose items all parse as
  // GUIDs, and a single bad item refuses the whole edit.
  auto gids = [&](const char* key, std::vector<GUID>& out) {
    if (!edit.contains(key)) return true;
    if (!edit[key].is_array()) return false;
    for (const json& item : edit[key]) {
      const std::optional<GUID> gid = item.is_string() ? GUID::Parse(item.get<std::string>()) : std::nullopt;
      if (!gid) return false;
      out.push_back(*gid);
    }
    return true;
  };
  CKelWebGroupEdit out;
  out.action = edit.is_object() ? text("action") : std::string();
  if (out.action != "add" && out.action != "rename" && out.action != "members" && out.action != "remove") {
    problem = "an action expected: add, rename, members or remove";
    return std::nullopt;
  }
  // The name is taken as given, and is empty when absent.
  out.name = text("name");
  // Only "add" needs no group, so out.group keeps its default there.
  if (out.action != "add") {
    const std::optional<GUID> gid = GUID::Parse(text("group"));
    if (!gid) {
      problem = "a group expected";
      return std::nullopt;
    }
    out.group = *gid;
  }
  if (!gids("installations", out.installations) || !gids("groups", out.groups)) {
    problem = "members are lists of GUIDs";
    return std::nullopt;
  }
  return out;
}
