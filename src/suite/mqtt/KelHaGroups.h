#pragma once
// Home Assistant's view of the project's groups: each group is announced as one light of
// the JSON schema ("<base>groups/<group>/light/set|state", its own availability), whose
// commands act on the whole group and whose effects are the scenes stored from it. A
// command is read by the installations' own rules (a bare ON brings back the last level,
// a transition glides, OFF is lightness 0), so a group answers as one of its lights would.
// The group's state is made by the program (one rule over its members) and published here.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Guid.h"
#include "suite/mqtt/KelHomeAssistant.h"
#include "suite/mqtt/KelMqttPayload.h"
#include "suite/mqtt/KelMqttTopics.h"

struct CKelHaGroup {
  GUID gid;
  std::string name;
  std::vector<std::string> scenes;  // the light's effects
};

// What a group's command asks for: values by quantity name (red green blue white colortemp
// acv lightness x y ext, as the data points count them), a fade, or a scene to recall.
struct CKelHaGroupCommand {
  GUID group;
  std::map<std::string, double> values;
  std::uint32_t fadeMs = 0;
  std::string scene;
  bool operator==(const CKelHaGroupCommand&) const = default;
};

struct CKelHaGroupState {
  bool on = false;
  bool available = false;
  std::optional<double> lightness;                    // none: the members differ ("mixed")
  std::optional<std::array<std::uint8_t, 3>> colour;  // sRGB; none: the members differ
  bool operator==(const CKelHaGroupState&) const = default;
};

class CKelHaGroups {
 public:
  CKelHaGroups(std::string discoveryPrefix, const CKelMqttTopics& topics, std::vector<CKelHaGroup> groups);
  ~CKelHaGroups();

  // The retained config messages: one light per group.
  std::vector<CKelMqttMessage> Discovery() const;
  std::string CommandFilter() const { return topics_.Base() + "groups/+/light/set"; }
  std::string CommandTopic(const GUID& group) const {
    return topics_.Base() + "groups/" + group.ToString36() + "/light/set";
  }
  std::string StateTopic(const GUID& group) const {
    return topics_.Base() + "groups/" + group.ToString36() + "/light/state";
  }
  std::string AvailabilityTopic(const GUID& group) const {
    return topics_.Base() + "groups/" + group.ToString36() + "/availability";
  }
  // Whether the topic is a group's command topic.
  bool IsCommandTopic(std::string_view topic) const;
  // What a group's command asks; nothing for another topic or a payload that is no command.
  std::optional<CKelHaGroupCommand> Command(std::string_view topic, std::string_view payload) const;
  // The state message; the group's light also learns its lightness (a bare ON after OFF).
  CKelMqttMessage StateMessage(const GUID& group, const CKelHaGroupState& state) const;

 private:
  std::string discoveryPrefix_;
  CKelMqttTopics topics_;
  std::vector<CKelHaGroup> groups_;
  // The installations' command rules, with one stand-in light per group whose data points
  // are the quantities themselves.
  std::unique_ptr<CKelHomeAssistant> rules_;
};
