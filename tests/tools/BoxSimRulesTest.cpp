// The box simulator's rules without its HTTP side: reading requests, keeping the rooms,
// reading its settings and its command line.
#include <gtest/gtest.h>

#include <filesystem>

#include "BoxCommand.h"
#include "BoxSimSettings.h"
#include "BoxState.h"
#include "BoxText.h"
#include "TempDir.h"

namespace {

// Parses a query the test expects to succeed; a refusal is recorded as a non-fatal failure with
// its reason, and a default BoxCommand comes back so the caller's checks fail on the values
// instead of crashing.
BoxCommand Parsed(const std::string& query) {
  BoxCommandResult result = ParseBoxCommand(query);
  if (auto* error = std::get_if<BoxCommandError>(&result)) ADD_FAILURE() << query << ": " << error->reason;
  auto* command = std::get_if<BoxCommand>(&result);
  return command ? *command : BoxCommand{};
}

TEST(BoxSimCommand, ReadsWhatTheEditorSends) {
  BoxCommand colour = Parsed("Room=2&R=100&G=50&B=0&W=20");
  EXPECT_EQ(colour.room, 2u);
  EXPECT_EQ(colour.values[kParamRed], 100);
  EXPECT_EQ(colour.values[kParamGreen], 50);
  EXPECT_EQ(colour.values[kParamBlue], 0);
  EXPECT_EQ(colour.values[kParamWhite], 20);
  EXPECT_FALSE(colour.values[kParamLightness]);

  BoxCommand all = Parsed("TK=4000");
  EXPECT_FALSE(all.room) << "no Room: every room";
  EXPECT_EQ(all.values[kParamColorTemperature], 4000);

  EXPECT_EQ(Parsed("Room=15&X=313&Y=329").room, 15u) << "the protocol's rooms go to 15";
  EXPECT_EQ(Parsed("LBManual=1&Room=0").room, 0u) << "Room may stand anywhere";
  EXPECT_EQ(Parsed("Lightness=-0").values[kParamLightness], 0) << "a negative zero as %0.0lf writes it";
  // %4C and %30 decode to 'L' and '0', so the name and value read as Lightness and 80.
  EXPECT_EQ(Parsed("%4Cightness=8%30").values[kParamLightness], 80) << "percent escapes";

  // Every quantity at both ends of its range.
  for (const BoxParameter& p : kBoxParameters) {
    // The ends come from kBoxParameters itself, so a changed range is tested here without editing
    // the test.
    for (std::int64_t v : {p.minimum, p.maximum}) {
      std::string query = std::string(p.name) + "=" + std::to_string(v);
      // FindBoxParameter is dereferenced unchecked; every name in the table is expected to be
      // found.
      EXPECT_EQ(Parsed(query).values[*FindBoxParameter(p.name)], v) << query;
    }
  }
}

TEST(BoxSimCommand, RefusesMalformedQueries) {
  // Each long input is about 10,000 characters; after pop_back manyPairs is "R=1&" repeated 2,500
  // times less its last '&', so it is refused for the repeated R, not for an empty parameter.
  const std::string longDigits(10000, '7');
  const std::string longName(10000, 'Q');
  std::string manyPairs;
  while (manyPairs.size() < 10000) manyPairs += "R=1&";
  manyPairs.pop_back();

  // Reasons are matched as substrings. 18446744073709551716 is 101 above the largest 64-bit
  // unsigned value; wrapped it would read as 100, inside R's range, so it must be refused as too
  // large.
  const std::pair<std::string, std::string> cases[] = {
      {"", "empty query"},
      {"&", "empty parameter"},
      {"R=1&", "empty parameter"},
      {"R=1&&G=2", "empty parameter"},
      {"R", "missing value"},
      {"R=", "missing value"},
      {"=5", "unknown parameter"},
      {"Room=2", "no quantity"},
      {"Room=16&R=1", "outside 0..15"},
      {"Room=-1&R=1", "outside 0..15"},
      {"Room=1&Room=2&R=1", "Room given twice"},
      {"R=1&R=2", "R given twice"},
      {"R=101", "outside 0..100"},
      {"W=-1", "outside 0..100"},
      {"TK=1999", "outside 2000..10000"},
      {"TK=10001", "outside 2000..10000"},
      {"X=149", "outside 150..700"},
      {"Y=701", "outside 150..700"},
      {"LBManual=2", "outside 0..1"},
      {"Lightness=49.6", "not a whole number"},
      {"Lightness=1e3", "not a whole number"},
      {"Lightness=+5", "not a whole number"},
      {"Lightness= 5", "not a whole number"},
      {"Lightness=0x10", "not a whole number"},
      {"R=99999999999999999999", "too large"},
      {"R=-99999999999999999999", "too large"},
      {"R=18446744073709551716", "too large"},
      {"r=5", "unknown parameter"},
      {"Red=5", "unknown parameter"},
      {"R=%ZZ", "bad percent escape"},
      {"R=1%", "bad percent escape"},
      {"R=1%4", "bad percent escape"},
      {"R=" + longDigits, "too large"},
      {longName + "=1", "unknown parameter"},
      {manyPairs, "R given twice"},
  };
  for (const auto& [query, reason] : cases) {
    BoxCommandResult result = ParseBoxCommand(query);
    auto* error = std::get_if<BoxCommandError>(&result);
    // substr(0, 60) keeps failure messages short for the 10,000-character queries.
    ASSERT_NE(error, nullptr) << query.substr(0, 60);
    EXPECT_NE(error->reason.find(reason), std::string::npos) << query.substr(0, 60) << ": " << error->reason;
    EXPECT_LT(error->reason.size(), 120u) << "the reason quotes a bounded part of the query";
  }
}

// Rooms 0..7 are kept and 8..15 reported as RoomNotOnThisBox; a request without Room reaches all
// eight kept rooms.
TEST(BoxSimState, KeepsTheLastValueOfEachQuantityPerRoom) {
  BoxState state;
  EXPECT_EQ(state.Apply(Parsed("R=10&G=20&B=30&W=40")), BoxState::Applied::Kept);
  EXPECT_EQ(state.Apply(Parsed("Room=2&R=100&G=50&B=0&W=20")), BoxState::Applied::Kept);
  EXPECT_EQ(state.Apply(Parsed("Room=2&Lightness=80")), BoxState::Applied::Kept);
  EXPECT_EQ(state.Apply(Parsed("Room=7&LBManual=1")), BoxState::Applied::Kept);
  EXPECT_EQ(state.Apply(Parsed("Room=8&R=1")), BoxState::Applied::RoomNotOnThisBox);
  EXPECT_EQ(state.Apply(Parsed("Room=15&TK=9000")), BoxState::Applied::RoomNotOnThisBox);

  nlohmann::json json = state.ToJson();
  ASSERT_EQ(json["rooms"].size(), 8u);
  const nlohmann::json& room2 = json["rooms"][2];
  EXPECT_EQ(room2["room"], 2);
  EXPECT_EQ(room2["R"], 100);
  EXPECT_EQ(room2["W"], 20);
  EXPECT_EQ(room2["Lightness"], 80) << "a later request keeps the earlier quantities";
  EXPECT_TRUE(room2["TK"].is_null()) << "never received";
  for (int r : {0, 1, 3, 7}) {
    EXPECT_EQ(json["rooms"][r]["R"], 10) << r << ": the all-rooms request reached every room";
    EXPECT_TRUE(json["rooms"][r]["TK"].is_null()) << r << ": nothing from rooms 8..15";
    EXPECT_TRUE(json["rooms"][r]["Lightness"].is_null()) << r;
  }
  EXPECT_EQ(json["rooms"][7]["LBManual"], 1);
  // Every parameter appears as a key even when the room never received it, as null in that case.
  for (const BoxParameter& p : kBoxParameters) EXPECT_TRUE(json["rooms"][5].contains(std::string(p.name))) << p.name;
}

TEST(BoxSimState, RecordsABoundedListOfRecentRequests) {
  BoxState state;
  state.Record({BoxOutcome::Kept, "/box", "R=1", 200, false});
  state.Record({BoxOutcome::Ignored, "/box", "Room=9&R=1", 200, true});
  state.Record({BoxOutcome::Unauthorised, "/secure/box", "R=1", 401, false});
  state.Record({BoxOutcome::Rejected, "/box", std::string(10000, 'x'), 400, true});
  nlohmann::json json = state.ToJson();
  EXPECT_EQ(json["accepted"], 1);
  EXPECT_EQ(json["ignored"], 1);
  EXPECT_EQ(json["unauthorised"], 1);
  EXPECT_EQ(json["rejected"], 1);
  EXPECT_EQ(json["recent"][1]["outcome"], "ignored");
  EXPECT_EQ(json["recent"][1]["session"], true);
  // The + 3 allows for the "..." added to a shortened query.
  EXPECT_LE(json["recent"][3]["query"].get<std::string>().size(), BoxState::kRecordedQueryLimit + 3);

  // After 50 more records there are 54 in all; the list keeps only the newest kRecentLimit, newest
  // last, while accepted counts 1 + 50 = 51.
  for (int i = 0; i < 50; ++i) state.Record({BoxOutcome::Kept, "/box", "R=" + std::to_string(i), 200, true});
  json = state.ToJson();
  ASSERT_EQ(json["recent"].size(), BoxState::kRecentLimit);
  EXPECT_EQ(json["recent"].back()["query"], "R=49");
  EXPECT_EQ(json["accepted"], 51) << "the counters are not bounded by the list";
}

// ShowableRequestText keeps valid UTF-8 as it is and percent-escapes bytes that form no character,
// and control characters.
TEST(BoxSimText, RequestsAreKeptAsValidUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"R=1&G=%C3%A9", "R=1&G=%C3%A9"},
      {"name=\xC3\xA9t\xC3\xA9", "name=\xC3\xA9t\xC3\xA9"},           // valid UTF-8 stays
      {"R=\xFF\xFE", "R=%FF%FE"},                                        // bytes that are no character
      {"R=\xC3", "R=%C3"},                                                // a character cut off
      {"R=\xC0\xAF&\xED\xA0\x80", "R=%C0%AF&%ED%A0%80"},                  // overlong, surrogate
      {"R=\xF4\x90\x80\x80", "R=%F4%90%80%80"},                            // beyond U+10FFFF
      {std::string("a\0b\x1b[2J\x7f", 8), "a%00b%1B[2J%7F"},              // control characters
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(ShowableRequestText(bytes), shown) << shown;
  // With a limit of 5, "aaaa" plus the two bytes of é would split the character, so the text stops
  // at four and gets "...".
  EXPECT_EQ(ShowableRequestText(std::string(4, 'a') + "\xC3\xA9", 5), "aaaa...") << "never half a character";
  // \xFF shows as the three characters %FF; 4 + 3 is more than 6, so the whole escape is left out.
  EXPECT_EQ(ShowableRequestText("aaaa\xFF", 6), "aaaa...") << "never half an escape";

  // The state holds such requests and shows them as JSON.
  BoxState state;
  // "R=%FF" is 5 shown characters, so 195 of the 198 'a's fill 200 characters before the "...";
  // the é is dropped.
  state.Record({BoxOutcome::Rejected, "/b\xF6x", "R=\xFF" + std::string(198, 'a') + "\xC3\xA9", 400, false});
  nlohmann::json json = state.ToJson();
  // nlohmann::json's dump throws on invalid UTF-8 by default, so this shows the recorded text was
  // made valid.
  EXPECT_NO_THROW(json.dump());
  EXPECT_EQ(json["recent"][0]["path"], "/b%F6x");
  EXPECT_EQ(json["recent"][0]["query"], "R=%FF" + std::string(195, 'a') + "...");
}

class BoxSimSettingsFile : public ::testing::Test {
 protected:
  // Writes the text to a file in the test's folder and reads it; settings is filled in place and
  // the error, if any, returned.
  std::optional<BoxSimSettingsError> Read(const std::string& text, BoxSimSettings& settings) {
    return ReadBoxSimSettings(dir.Write("sim.conf", text), settings);
  }

  testing_support::TempDir dir;
};

TEST_F(BoxSimSettingsFile, ReadsEveryKey) {
  BoxSimSettings settings;
  EXPECT_EQ(settings.port, 8088);
  EXPECT_EQ(settings.bind, "127.0.0.1");
  EXPECT_FALSE(settings.DigestEnabled());
  // The text covers comments, blank lines, '=' with and without spaces around it, and spaces
  // around a value, which are trimmed.
  auto error = Read("# a demo box\n\nport = 9000\nbind=::1\n  realm = Luvento box 2  \nuser = installer\n"
                    "password = pass = with # signs \nprotected-path = /cmd\nconnection-timeout = 2\n",
                    settings);
  ASSERT_FALSE(error) << error->message;
  EXPECT_EQ(settings.port, 9000);
  EXPECT_EQ(settings.bind, "::1");
  EXPECT_EQ(settings.realm, "Luvento box 2");
  EXPECT_EQ(settings.user, "installer");
  EXPECT_EQ(settings.password, "pass = with # signs") << "everything after the first '=' is the value";
  EXPECT_EQ(settings.connectionTimeoutSeconds, 2u);
  EXPECT_TRUE(settings.DigestEnabled());
  // A protected path covers itself and what lies below it at a '/' boundary, not any path with the
  // same prefix.
  EXPECT_TRUE(settings.DemandsDigest("/cmd"));
  EXPECT_TRUE(settings.DemandsDigest("/cmd/box"));
  EXPECT_FALSE(settings.DemandsDigest("/cmdbox"));
  EXPECT_FALSE(settings.DemandsDigest("/"));
  settings.protectedPath = "/";
  EXPECT_TRUE(settings.DemandsDigest("/anything"));
  settings.user.clear();
  EXPECT_FALSE(settings.DemandsDigest("/anything")) << "no user, no authentication";
}

// Each refusal names the problem but must never contain the value that caused it.
TEST_F(BoxSimSettingsFile, RefusesWhatItCannotUseWithoutRepeatingTheValues) {
  const std::pair<std::string, std::string> cases[] = {
      {"pasword = s3cret-value\n", "unknown key \"pasword\""},
      {"port = 70000\n", "port must be 0..65535"},
      {"port = eighty\n", "port must be 0..65535"},
      {"password = s3cret-value\n", "a password without a user"},
      {"protected-path = secure\n", "must start with /"},
      {"connection-timeout = 0\n", "connection-timeout must be 1..3600 seconds"},
      {"connection-timeout = 5s\n", "connection-timeout must be 1..3600 seconds"},
      {"s3cret-value\n", "expected key = value"},
  };
  for (const auto& [text, message] : cases) {
    BoxSimSettings settings;
    auto error = Read(text, settings);
    ASSERT_TRUE(error) << text;
    EXPECT_NE(error->message.find(message), std::string::npos) << error->message;
    EXPECT_EQ(error->message.find("s3cret-value"), std::string::npos) << error->message;
  }
  BoxSimSettings settings;
  // A settings file that cannot be read is an error, not silent defaults.
  EXPECT_TRUE(ReadBoxSimSettings(dir.Path() / "missing.conf", settings));
}

TEST(BoxSimOptions, CommandLine) {
  BoxSimOptions options;
  // An empty result means success; options are taken as "--name value" or "--name=value".
  EXPECT_FALSE(ParseBoxSimOptions({"--port", "0", "--bind=::1", "--config", "/etc/x.conf"}, options));
  EXPECT_EQ(options.port, 0);
  EXPECT_EQ(options.bind, "::1");
  EXPECT_EQ(options.config, std::filesystem::path("/etc/x.conf"));
  EXPECT_FALSE(options.help);

  // Messages are compared whole; there is no option for a user or password, and a stray argument
  // is counted from 1.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--password", "s3cret-value"}, "unknown option --password"},
      {{"--password=s3cret-value"}, "unknown option --password"},
      {{"--user=s3cret-value"}, "unknown option --user"},
      {{"--port", "65536"}, "--port must be 0..65535"},
      {{"--port"}, "--port needs a value"},
      {{"--port", "1", "s3cret-value"}, "unexpected argument #3 (only options are taken)"},
  };
  for (const auto& [args, message] : cases) {
    BoxSimOptions refused;
    auto error = ParseBoxSimOptions(args, refused);
    ASSERT_TRUE(error) << args[0];
    EXPECT_EQ(*error, message);
  }
}

}  // namespace
