#include "web/KelWebGroupsView.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json StateJson(const CKelWebGroupState& state) {
  json out = {{"on", state.on}, {"available", state.available}};
  out["lightness"] = state.lightness ? json(*state.lightness) : json(nullptr);
  out["colour"] = state.colour ? json(*state.colour) : json(nullptr);
  return out;
}

}  // namespace

void CKelWebGroupsView::Replace(std::vector<CKelWebGroup> groups) {
  std::lock_guard lock(mutex_);
  groups_.clear();
  for (CKelWebGroup& group : groups) groups_.push_back({std::move(group), {}});
}

std::string CKelWebGroupsView::Snapshot() const {
  std::lock_guard lock(mutex_);
  json list = json::array();
  for (const Entry& entry : groups_) {
    json installations = json::array();
    for (const GUID& gid : entry.group.installations) installations.push_back(gid.ToString36());
    list.push_back({{"gid", entry.group.gid.ToString36()},
                    {"name", entry.group.name},
                    {"installations", installations},
                    {"scenes", entry.group.scenes},
                    {"state", StateJson(entry.state)}});
  }
  return Dump({{"groups", list}});
}

std::optional<CKelWebEvent> CKelWebGroupsView::SetState(const GUID& group, const CKelWebGroupState& state) {
  std::lock_guard lock(mutex_);
  auto entry = std::find_if(groups_.begin(), groups_.end(), [&](const Entry& e) { return e.group.gid == group; });
  if (entry == groups_.end() || entry->state == state) return std::nullopt;
  entry->state = state;
  json data = StateJson(state);
  data["gid"] = group.ToString36();
  return CKelWebEvent{"group", Dump(data)};
}

std::optional<CKelWebGroupCommand> CKelWebGroupsView::Command(const std::string& body, std::string& problem,
                                                              std::string& name) const {
  const json command = json::parse(body, nullptr, false);
  if (!command.is_object() || !command.contains("group") || !command["group"].is_string()) {
    problem = "a group expected";
    return std::nullopt;
  }
  const std::optional<GUID> gid = GUID::Parse(command["group"].get<std::string>());
  std::lock_guard lock(mutex_);
  auto entry = std::find_if(groups_.begin(), groups_.end(), [&](const Entry& e) { return gid && e.group.gid == *gid; });
  if (entry == groups_.end()) {
    problem = "no such group in this project";
    return std::nullopt;
  }
  name = entry->group.name;
  CKelWebGroupCommand out{*gid, std::nullopt, {}, 0};
  if (command.contains("lightness")) {
    if (!command["lightness"].is_number() || !std::isfinite(command["lightness"].get<double>())) {
      problem = "the lightness is not a number";
      return std::nullopt;
    }
    out.lightness = std::clamp(command["lightness"].get<double>(), 0.0, 100.0);
  }
  if (command.contains("scene")) {
    const json& scene = command["scene"];
    if (!scene.is_string() || std::find(entry->group.scenes.begin(), entry->group.scenes.end(),
                                        scene.get<std::string>()) == entry->group.scenes.end()) {
      problem = "no such scene of this group";
      return std::nullopt;
    }
    out.scene = scene.get<std::string>();
  }
  if (command.contains("fadeMs")) {
    if (!command["fadeMs"].is_number_unsigned() || command["fadeMs"].get<std::uint64_t>() > kMaxFadeMs) {
      problem = "the fade is 0 to 86400000 ms";
      return std::nullopt;
    }
    out.fadeMs = static_cast<std::uint32_t>(command["fadeMs"].get<std::uint64_t>());
  }
  if (!out.lightness && out.scene.empty()) {
    problem = "a lightness or a scene expected";
    return std::nullopt;
  }
  return out;
}
