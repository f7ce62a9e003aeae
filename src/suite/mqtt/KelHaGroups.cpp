/*
 * Presents each project group to Home Assistant as one JSON-schema light and translates its
 * commands by reusing CKelHomeAssistant's installation rules. The constructor gives every group a
 * light whose data points are GUIDs built from a quantity and the group's index. Command sends the
 * payload through those rules, then reads the quantity back from each written GUID to get a named
 * value, a fade or a scene. StateMessage publishes the program's group state and feeds the
 * lightness back into the same rules, so that a later bare ON can restore it. groups_ and the
 * lights share one index, which Point encodes.
 */
#include "suite/mqtt/KelHaGroups.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// The stand-in data points: one GUID per quantity and group ("LG" and the quantity, then the
// group's place), unlike any GUID the program makes (version 4).
enum Quantity : std::uint32_t { Red = 1, Green, Blue, White, ColourTemperature, Acv, Lightness, X, Y, Start, Sequence };
// Data1 keeps the quantity in its low 16 bits under a fixed high half, and Data2 and Data3 hold
// the low and high 16 bits of the group index. For example, Point(Lightness, 3) gives a low half
// of 7, Data2 3 and Data3 0.
GUID Point(Quantity q, std::size_t group) {
  GUID gid;
  gid.Data1 = 0x4C470000u | q;
  gid.Data2 = static_cast<std::uint16_t>(group);
  gid.Data3 = static_cast<std::uint16_t>(group >> 16);
  return gid;
}
// A GUID whose Data1 has any other high half is not one of these points and yields nothing;
// otherwise the low half is returned as the quantity, without checking it against the enum.
std::optional<Quantity> QuantityOf(const GUID& point) {
  if ((point.Data1 & 0xFFFF0000u) != 0x4C470000u) return std::nullopt;
  return static_cast<Quantity>(point.Data1 & 0xFFFFu);
}
// Only the colour and level quantities have names. Start and Sequence are left out, so Command
// drops their writes, except a sequence-name write that carries text.
const std::map<Quantity, std::string>& Names() {
  static const std::map<Quantity, std::string> names = {
      {Red, "red"}, {Green, "green"},         {Blue, "blue"}, {White, "white"}, {ColourTemperature, "colortemp"},
      {Acv, "acv"}, {Lightness, "lightness"}, {X, "x"},       {Y, "y"}};
  return names;
}

std::string UniqueId(const GUID& group) { return "luvento_group_" + group.ToString36(); }

// Compact output; invalid UTF-8 in a group name is replaced instead of throwing.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

CKelHaGroups::CKelHaGroups(std::string discoveryPrefix, const CKelMqttTopics& topics, std::vector<CKelHaGroup> groups)
    : discoveryPrefix_(std::move(discoveryPrefix)), topics_(topics), groups_(std::move(groups)) {
  // Every light gets all eleven points, so the rules treat each group as able to play an effect.
  std::vector<CKelHaInstallation> lights;
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    CKelHaInstallation light;
    light.gid = groups_[i].gid;
    light.name = groups_[i].name;
    light.red = Point(Red, i), light.green = Point(Green, i), light.blue = Point(Blue, i);
    light.white = Point(White, i), light.colourTemperature = Point(ColourTemperature, i);
    light.acv = Point(Acv, i), light.lightness = Point(Lightness, i), light.x = Point(X, i), light.y = Point(Y, i);
    light.startSequence = Point(Start, i), light.sequenceName = Point(Sequence, i);
    lights.push_back(light);
  }
  // The lights are built in groups_ order, so a light's index equals its group's index;
  // StateMessage relies on this when it rebuilds the lightness point.
  rules_ = std::make_unique<CKelHomeAssistant>(discoveryPrefix_, topics_, std::move(lights));
}

CKelHaGroups::~CKelHaGroups() = default;

std::vector<CKelMqttMessage> CKelHaGroups::Discovery() const {
  std::vector<CKelMqttMessage> out;
  // A group counts as available only while the gateway's connection message reports state 1 and
  // the group's own availability topic also reports it available (availability_mode all).
  const json gatewayAvailability = {{"topic", topics_.Connection()},
                                    {"value_template", "{{ 'online' if value_json.state == 1 else 'offline' }}"}};
  for (const CKelHaGroup& group : groups_) {
    const std::string id = UniqueId(group.gid);
    const json device = {{"identifiers", json::array({id})},
                         {"name", group.name},
                         {"manufacturer", "Morvanti"},
                         {"model", "Luvento group"}};
    // effect is offered only when the group has scenes. The attributes template exposes the state
    // message's mixed list and defaults to an empty one.
    json light = {{"name", group.name},
                  {"unique_id", id},
                  {"schema", "json"},
                  {"command_topic", CommandTopic(group.gid)},
                  {"state_topic", StateTopic(group.gid)},
                  {"brightness", true},
                  {"brightness_scale", 100},
                  {"supported_color_modes", {"rgbw", "color_temp", "xy"}},
                  {"transition", true},
                  {"flash", false},
                  {"effect", !group.scenes.empty()},
                  {"effect_list", group.scenes},
                  {"json_attributes_topic", StateTopic(group.gid)},
                  {"json_attributes_template", "{{ {'mixed': value_json.mixed | default([])} | tojson }}"},
                  {"availability", json::array({gatewayAvailability, {{"topic", AvailabilityTopic(group.gid)}}})},
                  {"availability_mode", "all"},
                  {"device", device}};
    out.push_back({discoveryPrefix_ + "/light/" + id + "/config", Dump(light)});
  }
  return out;
}

bool CKelHaGroups::IsCommandTopic(std::string_view topic) const {
  return std::any_of(groups_.begin(), groups_.end(),
                     [&](const CKelHaGroup& group) { return CommandTopic(group.gid) == topic; });
}

std::optional<CKelHaGroupCommand> CKelHaGroups::Command(std::string_view topic, std::string_view payload) const {
  auto group =
      std::find_if(groups_.begin(), groups_.end(), [&](const CKelHaGroup& g) { return CommandTopic(g.gid) == topic; });
  if (group == groups_.end()) return std::nullopt;
  // The rules know the light by their own command topic for the same GUID, so the group topic is
  // translated before the payload is passed on. A payload that is not a JSON object gives nothing.
  auto writes = rules_->Command(rules_->CommandTopic(group->gid), payload);
  if (!writes) return std::nullopt;
  CKelHaGroupCommand command{group->gid, {}, 0, {}};
  for (const CKelHaWrite& write : *writes) {
    // Only writes made after the transition is read carry the fade, so the largest is taken. With
    // a 1.5 s transition this gives 1500, even though the scene writes come with 0.
    command.fadeMs = std::max(command.fadeMs, write.fadeMs);
    const std::optional<Quantity> quantity = QuantityOf(write.dataPoint);
    // write.value is an integer from the rules, already rounded into the data point's range, such
    // as 0..100 for lightness or 0..1000 for x and y.
    if (!quantity) continue;
    if (*quantity == Sequence && write.text)
      command.scene = *write.text;
    else if (auto name = Names().find(*quantity); name != Names().end())
      command.values[name->second] = write.value;
  }
  // A scene that is not among the group's stored scenes makes the whole command give nothing.
  if (!command.scene.empty()) {
    if (std::find(group->scenes.begin(), group->scenes.end(), command.scene) == group->scenes.end())
      return std::nullopt;
    // The scene brings its own lightness; only one the command names goes over it.
    const json asked = json::parse(payload, nullptr, false);
    // When the group was off, the rules add a restored lightness alongside an effect; it is
    // dropped here unless the payload itself named a brightness. The rules already accepted the
    // payload as a JSON object.
    if (!asked.contains("brightness")) command.values.erase("lightness");
  }
  return command;
}

CKelMqttMessage CKelHaGroups::StateMessage(const GUID& group, const CKelHaGroupState& state) const {
  // place is used only to feed the lightness back, so a group not in the list still gets its state
  // message.
  const auto place = std::find_if(groups_.begin(), groups_.end(), [&](const CKelHaGroup& g) { return g.gid == group; });
  json payload = {{"state", state.on ? "ON" : "OFF"}};
  json mixed = json::array();
  if (state.lightness) {
    // Rounded to a whole percent, so 42.6 becomes 43. The rules get the unrounded value, so their
    // last level and their ON/OFF follow it.
    payload["brightness"] = std::lround(*state.lightness);
    // The stand-in light learns its level, so that a bare ON after OFF brings it back.
    if (place != groups_.end())
      rules_->StateAfter({topics_.State(Point(Lightness, static_cast<std::size_t>(place - groups_.begin()))),
                          Dump({{"value", *state.lightness}})});
  } else {
    // When the members differ, brightness is left out of the payload and named in mixed instead.
    mixed.push_back("brightness");
  }
  if (state.colour) {
    payload["color_mode"] = "rgbw";
    // White is always sent as 0, since the group state holds only three channels.
    payload["color"] = {{"r", (*state.colour)[0]}, {"g", (*state.colour)[1]}, {"b", (*state.colour)[2]}, {"w", 0}};
  } else {
    mixed.push_back("color");
  }
  payload["mixed"] = mixed;
  return {StateTopic(group), Dump(payload)};
}
