// A group's light in Home Assistant: its commands read by the lights' own rules, its scenes
// as effects, its state with what the members disagree on marked "mixed".
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "suite/mqtt/KelHaGroups.h"

namespace {

using nlohmann::json;

// Parse36 yields an optional that is dereferenced directly; the ids are fixed so the expected
// topics can be written out.
const GUID kProject = *GUID::Parse36("11111111-2222-3333-4444-555555555555");
const GUID kFoyer = *GUID::Parse36("AAAAAAAA-0000-4000-8000-000000000001");
const GUID kStage = *GUID::Parse36("AAAAAAAA-0000-4000-8000-000000000002");

class HaGroups : public ::testing::Test {
 protected:
  CKelMqttTopics topics{"luvento", kProject};
  // Foyer offers the single scene "Evening" and Stage none. Commands for any other scene, or for a
  // group not in this list, are refused.
  CKelHaGroups groups{"homeassistant", topics, {{kFoyer, "Foyer", {"Evening"}}, {kStage, "Stage", {}}}};
};

// Brightness becomes lightness, OFF becomes lightness 0, and a transition of 2.5 s becomes 2500
// ms. RGB 255 scales to 100, and 250 mireds gives 1,000,000 / 250 = 4000 K. An effect is passed
// through as the scene name.
TEST_F(HaGroups, CommandsAreReadByTheLightsRules) {
  struct Case {
    const char* payload;
    std::map<std::string, double> values;
    std::uint32_t fadeMs;
    std::string scene;
  };
  const Case cases[] = {
      {R"({"state":"ON","brightness":40})", {{"lightness", 40}}, 0, ""},
      {R"({"state":"OFF","transition":2.5})", {{"lightness", 0}}, 2500, ""},
      // A colour on a light that is off turns it on at its last level (100 when none).
      {R"({"color":{"r":255,"g":0,"b":0}})", {{"red", 100}, {"green", 0}, {"blue", 0}, {"lightness", 100}}, 0, ""},
      {R"({"color_temp":250,"brightness":30})", {{"colortemp", 4000}, {"lightness", 30}}, 0, ""},
      // A scene brings its own lightness; one the command names goes over it.
      {R"({"effect":"Evening"})", {}, 0, "Evening"},
      {R"({"effect":"Evening","brightness":60})", {{"lightness", 60}}, 0, "Evening"},
  };
  for (const Case& c : cases) {
    const auto command = groups.Command(groups.CommandTopic(kFoyer), c.payload);
    ASSERT_TRUE(command) << c.payload;
    EXPECT_EQ(*command, (CKelHaGroupCommand{kFoyer, c.values, c.fadeMs, c.scene})) << c.payload;
  }
  // The refusals cover a scene the group lacks, a payload that is no JSON object, and the group id
  // "x", which names no configured group.
  EXPECT_FALSE(groups.Command(groups.CommandTopic(kFoyer), R"({"effect":"Morning"})")) << "not one of its scenes";
  EXPECT_FALSE(groups.Command(groups.CommandTopic(kFoyer), "on")) << "no JSON object";
  EXPECT_FALSE(groups.Command("luvento/" + kProject.ToString36() + "/groups/x/light/set", "{}"));
  EXPECT_TRUE(groups.IsCommandTopic(groups.CommandTopic(kStage)));
}

// Reporting Stage on at 35 and then off at 0 leaves 35 remembered, so a bare ON writes lightness
// 35. Foyer had no reports and comes back at 100.
TEST_F(HaGroups, ABareOnBringsBackTheLevelTheGroupHadBeforeItWasOff) {
  groups.StateMessage(kStage, {true, true, 35.0, std::nullopt});
  ASSERT_TRUE(groups.Command(groups.CommandTopic(kStage), R"({"state":"OFF"})"));
  groups.StateMessage(kStage, {false, true, 0.0, std::nullopt});
  const auto on = groups.Command(groups.CommandTopic(kStage), R"({"state":"ON"})");
  ASSERT_TRUE(on);
  EXPECT_EQ(on->values, (std::map<std::string, double>{{"lightness", 35}}));
  // The other group's light keeps its own level.
  EXPECT_EQ(groups.Command(groups.CommandTopic(kFoyer), R"({"state":"ON"})")->values.at("lightness"), 100);
}

// With every value known, the state carries brightness and the RGB colour, and "mixed" is empty. A
// nullopt lightness or colour leaves that key out and lists it under "mixed" instead.
TEST_F(HaGroups, TheStateSaysWhatTheMembersDisagreeOn) {
  const json agreed =
      json::parse(groups.StateMessage(kFoyer, {true, true, 40.0, std::array<std::uint8_t, 3>{255, 0, 0}}).payload);
  EXPECT_EQ(agreed["state"], "ON");
  EXPECT_EQ(agreed["brightness"], 40);
  EXPECT_EQ(agreed["color"]["r"], 255);
  EXPECT_EQ(agreed["mixed"], json::array());
  const CKelMqttMessage mixed = groups.StateMessage(kFoyer, {true, true, std::nullopt, std::nullopt});
  EXPECT_EQ(mixed.topic, "luvento/" + kProject.ToString36() + "/groups/" + kFoyer.ToString36() + "/light/state");
  EXPECT_EQ(json::parse(mixed.payload), json::parse(R"({"state":"ON","mixed":["brightness","color"]})"));

  // Discovery gives one message per group in construction order. Stage has no scenes, so its
  // config sets "effect" to false.
  const std::vector<CKelMqttMessage> discovery = groups.Discovery();
  ASSERT_EQ(discovery.size(), 2u);
  const json foyer = json::parse(discovery[0].payload);
  EXPECT_EQ(discovery[0].topic, "homeassistant/light/luvento_group_" + kFoyer.ToString36() + "/config");
  EXPECT_EQ(foyer["command_topic"], groups.CommandTopic(kFoyer));
  EXPECT_EQ(foyer["effect_list"], json::array({"Evening"}));
  EXPECT_EQ(json::parse(discovery[1].payload)["effect"], false);
}

}  // namespace
