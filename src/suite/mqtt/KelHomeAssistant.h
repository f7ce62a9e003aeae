#pragma once
// Home Assistant's view of a project's installations: each one is announced (retained
// discovery config) as an MQTT light of the JSON schema with number entities for its
// circadian effect and lightness. The light's JSON commands become data point writes,
// and the light's state is put together from the data points' value reports.
// The numbers use the data points' own topics, so their writes take the ordinary road.
// The sequence files are the light's effects; each light is available while the gateway
// is and while its own availability topic says "online".
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Guid.h"
#include "suite/mqtt/KelMqttPayload.h"
#include "suite/mqtt/KelMqttTopics.h"

// What the gateway needs to know of one installation; handed over by the program's side.
struct CKelHaInstallation {
  GUID gid;
  std::string name;
  GUID red, green, blue, white, colourTemperature, acv, lightness, x, y;
  GUID startSequence, sequenceName;
  std::string acvName = "ACV";
  std::string lightnessName = "Lightness";
  // The colour temperature data point's bounds, announced as the light's mired range.
  double minKelvin = 2700;
  double maxKelvin = 6500;
  // The last lightness above 0 (what a bare ON brings back); 0 when none is known.
  double lastLevel = 0;
};

// One data point write (kind 2, code 2); percent, Kelvin or per mille as the data point
// counts, or a text for the sequence name; with a fade time (the light's transition) the
// value glides there.
struct CKelHaWrite {
  GUID dataPoint;
  std::int32_t value = 0;
  std::optional<std::string> text{};
  std::uint32_t fadeMs = 0;
  // The longest transition a command may ask for: a day.
  static constexpr std::uint32_t kMaxFadeMs = 24u * 60 * 60 * 1000;
  bool operator==(const CKelHaWrite&) const = default;
};

class CKelHomeAssistant {
 public:
  CKelHomeAssistant(std::string discoveryPrefix, const CKelMqttTopics& topics, std::vector<CKelHaInstallation> installations);

  // The retained config messages: one light and two numbers per installation.
  std::vector<CKelMqttMessage> Discovery() const;
  // The same entities announced per device (Home Assistant 2024.11 and later): one
  // retained message per installation on "<prefix>/device/<id>/config".
  std::vector<CKelMqttMessage> DeviceDiscovery() const;
  // The installations as they are now (added, renamed or deleted while the program runs);
  // a light that stays keeps what it knows (its values, the level a bare ON brings back).
  void SetInstallations(std::vector<CKelHaInstallation> installations);
  // The effects the lights offer (sequence names); true when the list changed, so that
  // the discovery is to be announced again.
  bool SetEffects(std::vector<std::string> effects);
  std::string AvailabilityTopic(const GUID& installation) const {
    return topics_.Base() + installation.ToString36() + "/availability";
  }
  // The subscription that carries the lights' commands.
  std::string CommandFilter() const { return topics_.Base() + "+/light/set"; }
  std::string CommandTopic(const GUID& installation) const { return topics_.Base() + installation.ToString36() + "/light/set"; }
  std::string StateTopic(const GUID& installation) const { return topics_.Base() + installation.ToString36() + "/light/state"; }

  // The writes a light's JSON command asks for, in the order they are to be sent; nothing
  // when the topic is no light of ours or the payload is no JSON object. Home Assistant's
  // conventions: a bare ON brings back the last lightness above 0 (100 when there never
  // was one); a colour, colour temperature, x/y or effect on a light that is off turns it
  // on at that level; an effect is a sequence started by name, with a brightness or colour
  // of the same command applied after it; any other command stops the light's running
  // sequence first. A "transition" (seconds, at most a day) makes the light's values glide
  // there; an OFF with one fades to 0 and keeps the level it left for the next ON.
  std::optional<std::vector<CKelHaWrite>> Command(std::string_view topic, std::string_view payload) const;
  // Each light's last lightness above 0, for keeping across restarts; the number grows with
  // every change of one of them.
  std::vector<std::pair<GUID, double>> LastLevels() const;
  std::uint64_t LastLevelsChanged() const;

  // After a data point's state message: the light's new state when the data point is
  // part of a light.
  std::optional<CKelMqttMessage> StateAfter(const CKelMqttMessage& dataPointState);

 private:
  enum class Role { Red, Green, Blue, White, ColourTemperature, Lightness, X, Y, StartSequence, SequenceName };
  struct LightValues {
    double red = 0, green = 0, blue = 0, white = 0, kelvin = 0, lightness = 0, x = 0, y = 0;
    const char* mode = "rgbw";
    bool sequenceRunning = false;
    std::string sequenceName;
    double lastLevel = kDefaultLevel;  // the last lightness above 0
    bool turningOff = false;           // an OFF glides to 0: its way down is no level to keep
  };
  static constexpr double kDefaultLevel = 100;
  // Under mutex_: the lights' values and the state topics' index follow `installations_`.
  void Index(std::map<GUID, LightValues> known);
  // Under mutex_: the level to keep changes.
  void KeepLevel(LightValues& v, double level) const;
  struct Member {
    std::size_t installation;
    Role role;
  };

  std::string discoveryPrefix_;
  CKelMqttTopics topics_;
  std::vector<CKelHaInstallation> installations_;
  std::map<std::string, Member> byStateTopic_;
  // Commands arrive on the network thread, states are made on the forwarding thread.
  mutable std::mutex mutex_;
  mutable std::vector<LightValues> values_;  // a command notes the effect it asked for
  mutable std::uint64_t levelsChanged_ = 0;
  std::vector<std::string> effects_;
};
