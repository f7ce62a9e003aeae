// Home Assistant discovery: the config a light of the JSON schema needs, the mapping of
// the light's commands to data point writes, and the light's state from value reports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "suite/mqtt/KelHomeAssistant.h"

namespace {

using nlohmann::json;

class HomeAssistant : public ::testing::Test {
 protected:
  static CKelHaInstallation Installation(const std::string& name) {
    CKelHaInstallation in;
    in.gid = CoCreateGuid();
    in.name = name;
    for (GUID* p : {&in.red, &in.green, &in.blue, &in.white, &in.colourTemperature, &in.acv, &in.lightness, &in.x, &in.y,
                    &in.startSequence, &in.sequenceName})
      *p = CoCreateGuid();
    in.minKelvin = 2500;
    in.maxKelvin = 10000;
    return in;
  }
  json Config(const std::string& topic) {
    for (const auto& m : ha.Discovery())
      if (m.topic == topic) return json::parse(m.payload);
    ADD_FAILURE() << "no config on " << topic;
    return json();
  }
  std::vector<CKelHaWrite> Command(const std::string& payload) {
    auto writes = ha.Command(ha.CommandTopic(kitchen.gid), payload);
    EXPECT_TRUE(writes.has_value()) << payload;
    return writes.value_or(std::vector<CKelHaWrite>{});
  }

  GUID project = CoCreateGuid();
  CKelMqttTopics topics{"luvento", project};
  CKelHaInstallation kitchen = Installation("Kitchen");
  CKelHaInstallation hall = Installation("");
  CKelHomeAssistant ha{"homeassistant", topics, {kitchen, hall}};
};

TEST_F(HomeAssistant, EachInstallationIsALightOfTheJsonSchemaWithTwoNumbers) {
  EXPECT_EQ(ha.Discovery().size(), 6u);
  const std::string id = "luvento_" + kitchen.gid.ToString36();
  json light = Config("homeassistant/light/" + id + "/config");
  // What Home Assistant insists on for an MQTT light with the JSON schema.
  for (const char* key : {"name", "unique_id", "command_topic", "state_topic", "schema", "supported_color_modes"})
    EXPECT_TRUE(light.contains(key)) << key;
  EXPECT_EQ(light["schema"], "json");
  EXPECT_EQ(light["supported_color_modes"], json({"rgbw", "color_temp", "xy"}));
  EXPECT_EQ(light["brightness"], true);
  EXPECT_EQ(light["brightness_scale"], 100);
  // The boxes glide through the program's fades; they cannot flash by themselves.
  EXPECT_EQ(light["transition"], true);
  EXPECT_EQ(light["flash"], false);
  EXPECT_EQ(light["unique_id"], id);
  // Named as Home Assistant names a device's entities: the light is the device's main
  // feature, the numbers carry the quantity's name.
  EXPECT_TRUE(light["name"].is_null());
  EXPECT_EQ(light["device"]["name"], "Kitchen");
  EXPECT_EQ(light["command_topic"], ha.CommandTopic(kitchen.gid));
  EXPECT_EQ(light["state_topic"], ha.StateTopic(kitchen.gid));
  EXPECT_EQ(light["min_mireds"], 100);
  EXPECT_EQ(light["max_mireds"], 400);
  EXPECT_EQ(light["device"]["identifiers"], json({id}));

  // The numbers use the data points' own topics, so their writes take the ordinary road.
  json acv = Config("homeassistant/number/" + id + "_acv/config");
  EXPECT_EQ(acv["command_topic"], topics.Write(kitchen.acv));
  EXPECT_EQ(acv["state_topic"], topics.State(kitchen.acv));
  EXPECT_EQ(acv["min"], 0);
  EXPECT_EQ(acv["max"], 100);
  EXPECT_EQ(acv["device"], light["device"]);
  EXPECT_EQ(acv["name"], "ACV");
  json lightness = Config("homeassistant/number/" + id + "_lightness/config");
  EXPECT_EQ(lightness["command_topic"], topics.Write(kitchen.lightness));

  // A nameless installation still has a name Home Assistant can show.
  EXPECT_EQ(Config("homeassistant/light/luvento_" + hall.gid.ToString36() + "/config")["device"]["name"],
            "Luvento " + hall.gid.ToString36());
}

TEST_F(HomeAssistant, CommandsBecomeDataPointWrites) {
  struct Case {
    const char* payload;
    std::vector<CKelHaWrite> writes;
  };
  const Case cases[] = {
      {R"({"state":"ON","brightness":40})", {{kitchen.lightness, 40}}},
      {R"({"state":"OFF","brightness":40})", {{kitchen.lightness, 0}}},
      {R"({"state":"ON"})", {{kitchen.lightness, 100}}},
      {R"({"state":"ON","color":{"r":255,"g":128,"b":0,"w":51},"brightness":150})",
       {{kitchen.red, 100}, {kitchen.green, 50}, {kitchen.blue, 0}, {kitchen.white, 20}, {kitchen.lightness, 100}}},
      // The light is off (no lightness reported): a colour turns it on at full level.
      {R"({"state":"ON","color":{"x":0.3127,"y":0.329}})",
       {{kitchen.x, 313}, {kitchen.y, 329}, {kitchen.lightness, 100}}},
      // Kelvin = 1,000,000 / mireds; the data point clamps it into its range.
      {R"({"state":"ON","color_temp":250})", {{kitchen.colourTemperature, 4000}, {kitchen.lightness, 100}}},
      {R"({"state":"ON","color_temp":0})", {{kitchen.lightness, 100}}},
      {R"({"state":7,"brightness":"high"})", {}},
      // A transition in seconds makes every value of the command glide.
      {R"({"state":"ON","brightness":80,"transition":2})", {{kitchen.lightness, 80, std::nullopt, 2000}}},
      {R"({"state":"ON","color":{"x":0.3,"y":0.4},"transition":0.25})",
       {{kitchen.x, 300, std::nullopt, 250},
        {kitchen.y, 400, std::nullopt, 250},
        {kitchen.lightness, 100, std::nullopt, 250}}},
      {R"({"state":"OFF","transition":5})", {{kitchen.lightness, 0, std::nullopt, 5000}}},
      {R"({"state":"ON","color_temp":250,"transition":1e9})",
       {{kitchen.colourTemperature, 4000, std::nullopt, 86400000}, {kitchen.lightness, 100, std::nullopt, 86400000}}},
      {R"({"brightness":10,"transition":-3})", {{kitchen.lightness, 10}}},
      {R"({"brightness":10,"transition":"slow"})", {{kitchen.lightness, 10}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Command(c.payload), c.writes) << c.payload;

  EXPECT_FALSE(ha.Command(ha.CommandTopic(kitchen.gid), "not json"));
  EXPECT_FALSE(ha.Command(ha.CommandTopic(CoCreateGuid()), R"({"state":"ON"})"));
  EXPECT_FALSE(ha.Command(topics.Write(kitchen.lightness), R"({"state":"ON"})"));
}

// Home Assistant's conventions, step by step as a user meets them: the toggle brings the
// light back at the level it left (also after an OFF that faded), a colour or an effect on
// a light that is off turns it on at that level, an effect with a brightness applies both
// (the sequence first), and a light that is on keeps its level when its colour changes.
TEST_F(HomeAssistant, TheLightComesBackAtItsLevelAsHomeAssistantExpects) {
  auto report = [&](const GUID& point, double value) {
    ha.StateAfter({topics.State(point), json{{"value", value}, {"status", 192}, {"time", 1}}.dump()});
  };
  ha.SetEffects({"ColourWheel"});
  struct Step {
    const char* what;
    std::vector<std::pair<GUID, double>> reports;  // the values the box took before the command
    const char* command;
    std::vector<CKelHaWrite> writes;
  };
  const Step steps[] = {
      {"a bare ON after OFF brings the level back",
       {{kitchen.lightness, 30}},
       R"({"state":"OFF"})",
       {{kitchen.lightness, 0}}},
      {"", {{kitchen.lightness, 0}}, R"({"state":"ON"})", {{kitchen.lightness, 30}}},
      {"an OFF that fades keeps the level it left",
       {{kitchen.lightness, 80}},
       R"({"state":"OFF","transition":5})",
       {{kitchen.lightness, 0, std::nullopt, 5000}}},
      {"",
       {{kitchen.lightness, 60}, {kitchen.lightness, 20}, {kitchen.lightness, 1}, {kitchen.lightness, 0}},
       R"({"state":"ON","transition":2})",
       {{kitchen.lightness, 80, std::nullopt, 2000}}},
      {"a colour on a light that is off turns it on",
       {{kitchen.lightness, 0}},
       R"({"state":"ON","color_temp":250})",
       {{kitchen.colourTemperature, 4000}, {kitchen.lightness, 80}}},
      {"a colour on a light that is on keeps its level",
       {{kitchen.lightness, 45}},
       R"({"state":"ON","color":{"r":255,"g":0,"b":0}})",
       {{kitchen.red, 100}, {kitchen.green, 0}, {kitchen.blue, 0}}},
      {"an effect with a brightness applies both, the sequence first",
       {},
       R"({"state":"ON","effect":"ColourWheel","brightness":20})",
       {{kitchen.sequenceName, 0, std::string("ColourWheel")}, {kitchen.startSequence, 1}, {kitchen.lightness, 20}}},
      {"an effect on a light that is off turns it on",
       {{kitchen.lightness, 20}, {kitchen.startSequence, 0}, {kitchen.lightness, 0}},
       R"({"effect":"ColourWheel"})",
       {{kitchen.sequenceName, 0, std::string("ColourWheel")}, {kitchen.startSequence, 1}, {kitchen.lightness, 20}}},
  };
  for (const Step& step : steps) {
    for (const auto& [point, value] : step.reports) report(point, value);
    EXPECT_EQ(Command(step.command), step.writes) << step.what << ": " << step.command;
  }
  const auto levels = ha.LastLevels();
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0], (std::pair<GUID, double>{kitchen.gid, 20}));
  EXPECT_EQ(levels[1], (std::pair<GUID, double>{hall.gid, 100})) << "never on: full level";

  // The level kept before a restart is where the light comes back.
  CKelHaInstallation kept = kitchen;
  kept.lastLevel = 35;
  CKelHomeAssistant restarted{"homeassistant", topics, {kept}};
  EXPECT_EQ(restarted.Command(restarted.CommandTopic(kept.gid), R"({"state":"ON"})"),
            (std::vector<CKelHaWrite>{{kept.lightness, 35}}));
}

TEST_F(HomeAssistant, TheLightStateFollowsTheValueReports) {
  auto report = [&](const GUID& point, const json& value) {
    return ha.StateAfter({topics.State(point), json{{"value", value}, {"status", 192}, {"time", 1}}.dump()});
  };
  EXPECT_FALSE(report(kitchen.acv, 20));  // no part of the light
  auto state = report(kitchen.lightness, "60");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->topic, ha.StateTopic(kitchen.gid));
  EXPECT_EQ(json::parse(state->payload)["state"], "ON");
  EXPECT_EQ(json::parse(state->payload)["brightness"], 60);

  json rgbw = json::parse(report(kitchen.red, 100)->payload);
  EXPECT_EQ(rgbw["color_mode"], "rgbw");
  EXPECT_EQ(rgbw["color"], (json{{"r", 255}, {"g", 0}, {"b", 0}, {"w", 0}}));
  json warm = json::parse(report(kitchen.colourTemperature, 2500.0)->payload);
  EXPECT_EQ(warm["color_mode"], "color_temp");
  EXPECT_EQ(warm["color_temp"], 400);
  json off = json::parse(report(kitchen.lightness, 0)->payload);
  EXPECT_EQ(off["state"], "OFF");
  // The other installation's light is untouched by the kitchen's reports.
  EXPECT_EQ(json::parse(report(hall.x, 313)->payload)["state"], "OFF");
}

TEST_F(HomeAssistant, SequencesAreEffectsAndEachLightHasItsAvailability) {
  const std::string id = "luvento_" + kitchen.gid.ToString36();
  EXPECT_TRUE(ha.SetEffects({"sunrise", "sub/wheel"}));
  EXPECT_FALSE(ha.SetEffects({"sunrise", "sub/wheel"})) << "an unchanged list needs no new announcement";
  json light = Config("homeassistant/light/" + id + "/config");
  EXPECT_EQ(light["effect"], true);
  EXPECT_EQ(light["effect_list"], json({"sunrise", "sub/wheel"}));
  EXPECT_EQ(light["availability_mode"], "all");
  ASSERT_EQ(light["availability"].size(), 2u);
  EXPECT_EQ(light["availability"][0]["topic"], topics.Connection());
  EXPECT_EQ(light["availability"][1]["topic"], "luvento/" + project.ToString36() + "/" + kitchen.gid.ToString36() + "/availability");

  // An effect writes the name, then the start switch, then the command's brightness.
  EXPECT_EQ(Command(R"({"state":"ON","effect":"sunrise","brightness":10})"),
            (std::vector<CKelHaWrite>{{kitchen.sequenceName, 0, "sunrise"},
                                      {kitchen.startSequence, 1, std::nullopt},
                                      {kitchen.lightness, 10, std::nullopt}}));

  auto report = [&](const GUID& point, const json& value) {
    return ha.StateAfter({topics.State(point), json{{"value", value}, {"status", 192}, {"time", 1}}.dump()});
  };
  EXPECT_FALSE(report(kitchen.sequenceName, "sunrise"));
  EXPECT_EQ(json::parse(report(kitchen.startSequence, 1)->payload)["effect"], "sunrise");
  // While it runs, a plain command stops it first; once stopped, no effect is shown.
  EXPECT_EQ(Command(R"({"brightness":40})"),
            (std::vector<CKelHaWrite>{{kitchen.startSequence, 0, std::nullopt}, {kitchen.lightness, 40, std::nullopt}}));
  EXPECT_FALSE(json::parse(report(kitchen.startSequence, 0)->payload).contains("effect"));
  EXPECT_EQ(Command(R"({"brightness":40})"), (std::vector<CKelHaWrite>{{kitchen.lightness, 40, std::nullopt}}));
}

// Device-based discovery announces exactly the entities of the per-entity messages, one
// message per installation, each entity a component with its platform.
TEST_F(HomeAssistant, DeviceDiscoveryIsOneMessagePerInstallationWithTheSameEntities) {
  ha.SetEffects({"sunrise"});
  const std::vector<CKelMqttMessage> devices = ha.DeviceDiscovery();
  ASSERT_EQ(devices.size(), 2u);
  const std::string id = "luvento_" + kitchen.gid.ToString36();
  EXPECT_EQ(devices[0].topic, "homeassistant/device/" + id + "/config");
  EXPECT_EQ(devices[1].topic, "homeassistant/device/luvento_" + hall.gid.ToString36() + "/config");

  const json kitchenDevice = json::parse(devices[0].payload);
  EXPECT_EQ(kitchenDevice["device"]["identifiers"], json({id}));
  EXPECT_EQ(kitchenDevice["device"]["name"], "Kitchen");
  EXPECT_TRUE(kitchenDevice["origin"].contains("name")) << "Home Assistant requires the origin here";
  const json& components = kitchenDevice["components"];
  ASSERT_EQ(components.size(), 3u);
  const struct {
    std::string uniqueId;
    const char* platform;
    std::string entityTopic;
  } expected[] = {{id, "light", "homeassistant/light/" + id + "/config"},
                  {id + "_acv", "number", "homeassistant/number/" + id + "_acv/config"},
                  {id + "_lightness", "number", "homeassistant/number/" + id + "_lightness/config"}};
  for (const auto& e : expected) {
    ASSERT_TRUE(components.contains(e.uniqueId)) << e.uniqueId;
    json entity = Config(e.entityTopic);
    entity.erase("device");
    entity["platform"] = e.platform;
    EXPECT_EQ(components[e.uniqueId], entity) << e.uniqueId;
  }
}

}  // namespace
