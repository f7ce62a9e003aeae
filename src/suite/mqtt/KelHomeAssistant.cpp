/*
 * Bridges the project's installations and Home Assistant over MQTT. It announces each installation
 * as a JSON-schema light with optional acv and lightness number entities, turns light commands
 * into data point writes, and turns data point state reports back into light states. Index keeps
 * installations_ and values_ aligned by position and maps each set data point's state topic to its
 * installation and role. Command and StateAfter share the per-light values under mutex_: commands
 * record effect and turning-off intent, reports fill in colour and lightness, and both keep the
 * last lit level that a bare ON restores.
 */
#include "suite/mqtt/KelHomeAssistant.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

constexpr const char* kMaker = "Morvanti";
constexpr const char* kModel = "Luvento";

std::string UniqueId(const GUID& installation) { return "luvento_" + installation.ToString36(); }

std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::int32_t Rounded(double v, double low, double high) {
  return static_cast<std::int32_t>(std::lround(std::clamp(v, low, high)));
}

// Home Assistant counts colour channels 0..255, the data points in percent.
std::int32_t Percent(const json& channel) { return Rounded(channel.get<double>() * 100.0 / 255.0, 0, 100); }
// 50 % gives 127.5, which lround rounds away from zero to 128; Percent of 128 gives 50.2 and so
// returns to 50.
std::int32_t Channel(double percent) { return Rounded(percent * 255.0 / 100.0, 0, 255); }

bool IsNumber(const json& j, const char* key) { return j.contains(key) && j[key].is_number(); }

// Home Assistant's transition is in seconds; anything but a positive number is none.
std::uint32_t TransitionMs(const json& command) {
  if (!IsNumber(command, "transition")) return 0;
  const double seconds = command["transition"].get<double>();
  // Zero and negative values give no fade. Larger values are capped at kMaxFadeMs before rounding,
  // so 1.5 s gives 1500 ms.
  if (!(seconds > 0)) return 0;
  return static_cast<std::uint32_t>(
      std::lround(std::min(seconds * 1000.0, static_cast<double>(CKelHaWrite::kMaxFadeMs))));
}

// A missing or non-string value gives an empty string, which callers treat as absent.
std::string Text(const json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

// A state value as a number: the document reports numbers, the set road may echo text.
std::optional<double> NumberOf(const json& value) {
  // true counts as 1, so a switch report works as a number. A string is parsed as JSON: "42.5"
  // gives 42.5, while "abc" raises a parse error that is caught below and gives nothing.
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (!value.is_string()) return std::nullopt;
  try {
    json parsed = json::parse(value.get<std::string>());
    if (parsed.is_number()) return parsed.get<double>();
  } catch (const json::exception&) {
  }
  return std::nullopt;
}

}  // namespace

CKelHomeAssistant::CKelHomeAssistant(std::string discoveryPrefix, const CKelMqttTopics& topics,
                                     std::vector<CKelHaInstallation> installations)
    : discoveryPrefix_(std::move(discoveryPrefix)), topics_(topics), installations_(std::move(installations)) {
  // No values are known yet, so each light's last level starts from the installation's own
  // lastLevel.
  Index({});
}

void CKelHomeAssistant::SetInstallations(std::vector<CKelHaInstallation> installations) {
  std::lock_guard lock(mutex_);
  // Values are carried over by installation GUID, so a light that stays keeps its last level, mode
  // and sequence state even if its position changes. Each values_[i] is moved from here and
  // rebuilt by Index.
  std::map<GUID, LightValues> known;
  for (std::size_t i = 0; i < installations_.size(); ++i) known.emplace(installations_[i].gid, std::move(values_[i]));
  installations_ = std::move(installations);
  Index(std::move(known));
}

void CKelHomeAssistant::Index(std::map<GUID, LightValues> known) {
  // values_ is resized to installations_.size(), the invariant that every index into it relies on.
  values_.assign(installations_.size(), LightValues{});
  byStateTopic_.clear();
  for (std::size_t i = 0; i < installations_.size(); ++i) {
    const CKelHaInstallation& in = installations_[i];
    // A known light takes its old values whole. A new one takes its stored level, capped at 100,
    // only when that level is positive.
    if (auto it = known.find(in.gid); it != known.end())
      values_[i] = std::move(it->second);
    else if (in.lastLevel > 0)
      values_[i].lastLevel = std::min(in.lastLevel, 100.0);
    const std::pair<GUID, Role> members[] = {{in.red, Role::Red},     {in.green, Role::Green},
                                             {in.blue, Role::Blue},   {in.white, Role::White},
                                             {in.colourTemperature, Role::ColourTemperature},
                                             {in.lightness, Role::Lightness},
                                             {in.x, Role::X},         {in.y, Role::Y},
                                             {in.startSequence, Role::StartSequence},
                                             {in.sequenceName, Role::SequenceName}};
    // Unset (null) points get no state-topic entry.
    for (const auto& [point, role] : members)
      if (!point.IsNull()) byStateTopic_.emplace(topics_.State(point), Member{i, role});
  }
}

bool CKelHomeAssistant::SetEffects(std::vector<std::string> effects) {
  std::lock_guard lock(mutex_);
  // An equal list changes nothing and returns false; only a different list is stored and reported
  // as true.
  if (effects == effects_) return false;
  effects_ = std::move(effects);
  return true;
}

std::vector<CKelMqttMessage> CKelHomeAssistant::Discovery() const {
  std::vector<CKelMqttMessage> out;
  json effects;
  std::vector<CKelHaInstallation> installations;
  {
    // Copied under the lock, so the messages are built without holding it.
    std::lock_guard lock(mutex_);
    effects = effects_;
    installations = installations_;
  }
  // The gateway's will turns its connection message to "not connected" when it vanishes.
  const json gatewayAvailability = {{"topic", topics_.Connection()},
                                    {"value_template", "{{ 'online' if value_json.state == 1 else 'offline' }}"}};
  for (const CKelHaInstallation& in : installations) {
    const std::string id = UniqueId(in.gid);
    // An unnamed installation gets a name made from its GUID.
    const std::string name = in.name.empty() ? "Luvento " + in.gid.ToString36() : in.name;
    const json device = {{"identifiers", json::array({id})}, {"name", name}, {"manufacturer", kMaker}, {"model", kModel}};
    // Home Assistant names an entity after its device: the light is the device's main
    // feature (no name of its own), the numbers are named by what they set.
    json light = {{"name", nullptr},
                  {"unique_id", id},
                  {"schema", "json"},
                  {"command_topic", CommandTopic(in.gid)},
                  {"state_topic", StateTopic(in.gid)},
                  {"brightness", true},
                  {"brightness_scale", 100},
                  {"supported_color_modes", {"rgbw", "color_temp", "xy"}},
                  // The boxes glide (the program sends the steps); they cannot flash by themselves.
                  {"transition", true},
                  {"flash", false},
                  {"availability", json::array({gatewayAvailability, {{"topic", AvailabilityTopic(in.gid)}}})},
                  {"availability_mode", "all"},
                  {"device", device}};
    // Effects are offered only when both the start switch and the name point exist, the same
    // condition Command checks before playing one.
    if (!in.startSequence.IsNull() && !in.sequenceName.IsNull()) {
      light["effect"] = true;
      light["effect_list"] = effects;
    }
    // Mireds are the inverse of Kelvin, so the warm end sets max_mireds: 2700..6500 K gives min
    // 154 and max 370.
    if (in.minKelvin > 0 && in.maxKelvin >= in.minKelvin) {
      light["min_mireds"] = Rounded(1e6 / in.maxKelvin, 1, 1e6);
      light["max_mireds"] = Rounded(1e6 / in.minKelvin, 1, 1e6);
    }
    out.push_back({discoveryPrefix_ + "/light/" + id + "/config", Dump(light)});

    const std::tuple<const char*, const GUID*, const std::string*> numbers[] = {{"acv", &in.acv, &in.acvName},
                                                                                 {"lightness", &in.lightness, &in.lightnessName}};
    // acv and lightness also appear as number entities that write straight to their data point
    // topics, without passing through Command.
    for (const auto& [suffix, point, pointName] : numbers) {
      if (point->IsNull()) continue;
      const std::string numberId = id + "_" + suffix;
      json number = {{"name", *pointName},
                     {"unique_id", numberId},
                     {"command_topic", topics_.Write(*point)},
                     {"state_topic", topics_.State(*point)},
                     {"value_template", "{{ value_json.value }}"},
                     {"min", 0},
                     {"max", 100},
                     {"step", 1},
                     {"device", device}};
      out.push_back({discoveryPrefix_ + "/number/" + numberId + "/config", Dump(number)});
    }
  }
  return out;
}

std::optional<std::vector<CKelHaWrite>> CKelHomeAssistant::Command(std::string_view topic,
                                                                   std::string_view payload) const {
  // Parsed without exceptions: malformed JSON becomes a discarded value, which is not an object,
  // so it gives nothing.
  json command = json::parse(payload, nullptr, /*allow_exceptions=*/false);
  if (!command.is_object()) return std::nullopt;
  // The installations change while commands come (the program adds, renames and deletes).
  std::lock_guard lock(mutex_);
  auto in = std::find_if(installations_.begin(), installations_.end(),
                         [&](const CKelHaInstallation& i) { return CommandTopic(i.gid) == topic; });
  if (in == installations_.end()) return std::nullopt;
  // values_ shares installations_' positions, so the light's values are found by the same offset.
  LightValues& light = values_[static_cast<std::size_t>(in - installations_.begin())];
  std::vector<CKelHaWrite> writes;
  std::uint32_t fadeMs = 0;
  // fadeMs is captured by reference, so writes made before the transition is read (the effect's)
  // carry no fade, and later ones carry it.
  auto write = [&](const GUID& point, std::int32_t value) {
    if (!point.IsNull()) writes.push_back({point, value, std::nullopt, fadeMs});
  };
  // Taken before anything changes, so the restore below depends on the state the light had when
  // the command arrived.
  const bool wasOff = light.lightness <= 0;
  const std::string effect = Text(command, "effect");
  const bool playsEffect = !effect.empty() && !in->startSequence.IsNull() && !in->sequenceName.IsNull();
  // An effect plays only when it is named and both sequence points exist; otherwise the effect
  // field is ignored.
  if (playsEffect) {
    // A written name is not always reported back: the state shows the one asked for.
    light.sequenceName = effect;
    writes.push_back({in->sequenceName, 0, effect});
    write(in->startSequence, 1);
  } else if (light.sequenceRunning) {
    write(in->startSequence, 0);  // the sequence's next step would undo the command
  }
  fadeMs = TransitionMs(command);
  // Off is lightness 0; whatever else came with it would light the box again.
  if (Text(command, "state") == "OFF") {
    // The current level is kept first, so a later bare ON can come back to it. A fading OFF sets
    // turningOff, so the falling lightness reports do not replace that level. Any colour or
    // brightness in the same payload is ignored.
    if (light.lightness > 0) KeepLevel(light, light.lightness);
    light.turningOff = fadeMs > 0;
    write(in->lightness, 0);
    return writes;
  }
  light.turningOff = false;
  bool colour = false;
  if (command.contains("color") && command["color"].is_object()) {
    const json& c = command["color"];
    // xy takes precedence over rgb when both are given. Coordinates go to the data points in
    // thousandths, so x 0.3127 becomes 313.
    if (IsNumber(c, "x") && IsNumber(c, "y")) {
      write(in->x, Rounded(c["x"].get<double>() * 1000.0, 0, 1000));
      write(in->y, Rounded(c["y"].get<double>() * 1000.0, 0, 1000));
      colour = true;
    } else if (IsNumber(c, "r") && IsNumber(c, "g") && IsNumber(c, "b")) {
      write(in->red, Percent(c["r"]));
      write(in->green, Percent(c["g"]));
      write(in->blue, Percent(c["b"]));
      // White is optional; without it the white point gets no write.
      if (IsNumber(c, "w")) write(in->white, Percent(c["w"]));
      colour = true;
    }
  }
  // color_temp is in mireds and is converted to Kelvin, so 250 becomes 4000. Zero and negative
  // values are skipped, so there is no division by zero.
  if (IsNumber(command, "color_temp") && command["color_temp"].get<double>() > 0) {
    // The data point clamps the Kelvin into its own range.
    write(in->colourTemperature, Rounded(1e6 / command["color_temp"].get<double>(), 0, 1e6));
    colour = true;
  }
  // An explicit brightness wins, even 0. Otherwise a light that was off is relit at its last level
  // when the command turns it on, sets a colour or plays an effect; the 1..100 clamp means a last
  // level of 0 still lights at 1.
  if (IsNumber(command, "brightness")) {
    write(in->lightness, Rounded(command["brightness"].get<double>(), 0, 100));
  } else if (wasOff && (Text(command, "state") == "ON" || colour || playsEffect)) {
    // On again at the level it had: Home Assistant's toggle and its colour dialog.
    write(in->lightness, Rounded(light.lastLevel, 1, 100));
  }
  // An object that asks for nothing known gives an empty list rather than nothing.
  return writes;
}

void CKelHomeAssistant::KeepLevel(LightValues& v, double level) const {
  // Non-positive levels and repeats are ignored, so levelsChanged_ counts only real changes;
  // LastLevelsChanged returns that count.
  if (level <= 0 || level == v.lastLevel) return;
  v.lastLevel = level;
  ++levelsChanged_;
}

std::vector<std::pair<GUID, double>> CKelHomeAssistant::LastLevels() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<GUID, double>> out;
  // In installations_ order, each level paired with its installation's GUID.
  for (std::size_t i = 0; i < installations_.size(); ++i) out.emplace_back(installations_[i].gid, values_[i].lastLevel);
  return out;
}

std::uint64_t CKelHomeAssistant::LastLevelsChanged() const {
  std::lock_guard lock(mutex_);
  return levelsChanged_;
}

std::optional<CKelMqttMessage> CKelHomeAssistant::StateAfter(const CKelMqttMessage& dataPointState) {
  std::lock_guard lock(mutex_);
  auto member = byStateTopic_.find(dataPointState.topic);
  if (member == byStateTopic_.end()) return std::nullopt;
  // Only an object with a value is used; any other report is ignored and gives no state.
  json report = json::parse(dataPointState.payload, nullptr, false);
  if (!report.is_object() || !report.contains("value")) return std::nullopt;
  // The name is kept as text rather than a number, and nothing is published for it.
  if (member->second.role == Role::SequenceName) {
    // Shown once the start switch reports the sequence running.
    values_[member->second.installation].sequenceName = Text(report, "value");
    return std::nullopt;
  }
  std::optional<double> value = NumberOf(report["value"]);
  if (!value) return std::nullopt;

  LightValues& v = values_[member->second.installation];
  // The mode follows whichever colour quantity was reported last, so an x report switches the
  // light to xy even if rgb channels came earlier.
  switch (member->second.role) {
    case Role::Red: v.red = *value; v.mode = "rgbw"; break;
    case Role::Green: v.green = *value; v.mode = "rgbw"; break;
    case Role::Blue: v.blue = *value; v.mode = "rgbw"; break;
    case Role::White: v.white = *value; v.mode = "rgbw"; break;
    case Role::ColourTemperature: v.kelvin = *value; v.mode = "color_temp"; break;
    case Role::Lightness:
      v.lightness = *value;
      // The way down of an OFF with a transition is no level to come back to.
      if (*value <= 0)
        v.turningOff = false;
      else if (!v.turningOff)
        KeepLevel(v, *value);
      break;
    case Role::X: v.x = *value; v.mode = "xy"; break;
    case Role::Y: v.y = *value; v.mode = "xy"; break;
    case Role::StartSequence: v.sequenceRunning = *value != 0; break;
    case Role::SequenceName: break;  // taken above
  }
  // ON means a positive lightness; brightness is clamped and rounded to 0..100.
  json state = {{"state", v.lightness > 0 ? "ON" : "OFF"},
                {"brightness", Rounded(v.lightness, 0, 100)},
                {"color_mode", v.mode}};
  const std::string mode = v.mode;
  // Percent channels become 0..255, and x and y in thousandths become 0..1, so 313 gives 0.313. A
  // Kelvin of 0 leaves color_temp out.
  if (mode == "rgbw")
    state["color"] = {{"r", Channel(v.red)}, {"g", Channel(v.green)}, {"b", Channel(v.blue)}, {"w", Channel(v.white)}};
  else if (mode == "xy")
    state["color"] = {{"x", v.x / 1000.0}, {"y", v.y / 1000.0}};
  else if (v.kelvin > 0)
    state["color_temp"] = Rounded(1e6 / v.kelvin, 1, 1e6);
  // The effect is shown only while the switch reports the sequence running and a name is known.
  if (v.sequenceRunning && !v.sequenceName.empty()) state["effect"] = v.sequenceName;
  return CKelMqttMessage{StateTopic(installations_[member->second.installation].gid), Dump(state)};
}

// Made from the entities' own configs, so that both ways announce the same entities: each
// becomes a component of its installation's device, named by its unique id, with the
// platform its topic named.
std::vector<CKelMqttMessage> CKelHomeAssistant::DeviceDiscovery() const {
  std::vector<CKelMqttMessage> out;
  std::map<std::string, std::size_t> byDevice;  // device id -> its message in `out`
  std::vector<json> devices;
  std::vector<std::string> ids;  // in the installations' order
  for (const CKelMqttMessage& entity : Discovery()) {
    // "<prefix>/<platform>/<unique id>/config"
    const std::string_view path = std::string_view(entity.topic).substr(discoveryPrefix_.size() + 1);
    const std::string platform(path.substr(0, path.find('/')));
    json component = json::parse(entity.payload, nullptr, false);
    // An entry that does not parse to an object with a device is skipped.
    if (!component.is_object() || !component.contains("device")) continue;
    json device = component["device"];
    component.erase("device");
    component["platform"] = platform;
    const std::string id = device["identifiers"][0].get<std::string>();
    // A device's first entity creates its entry, and later entities join it as components keyed by
    // unique id. Discovery emits each installation's light before its numbers, so every device is
    // added once.
    auto [it, added] = byDevice.try_emplace(id, devices.size());
    if (added) ids.push_back(id);
    if (added)
      devices.push_back({{"device", device}, {"origin", {{"name", "Luvento editor"}}}, {"components", json::object()}});
    const std::string uniqueId = Text(component, "unique_id");
    devices[it->second]["components"][uniqueId] = std::move(component);
  }
  // devices and ids share positions, so each device message pairs an id with its own entry.
  for (std::size_t i = 0; i < ids.size(); ++i)
    out.push_back({discoveryPrefix_ + "/device/" + ids[i] + "/config", Dump(devices[i])});
  return out;
}
