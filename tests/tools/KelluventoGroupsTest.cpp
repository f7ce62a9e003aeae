// The companion's groups and scenes, run as a program on a project file: nested groups
// with a cycle refused, scenes stored, edited value by value and recalled on the test's
// loopback boxes, and the editor's project lock respected.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "LoopbackBoxServer.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using nlohmann::json;
using testing_support::LoopbackBoxServer;
using testing_support::ProgramResult;

// Same set-up as the commands tests: empty hives, a private data directory, and one project file
// inside it shared by every call.
class KelluventoGroups : public ::testing::Test {
 protected:
  KelluventoGroups() {
    setenv("KELC_USER_REG", (dir_ / "user.reg").c_str(), 1);
    setenv("KELC_MACHINE_REG", (dir_ / "machine.reg").c_str(), 1);
  }
  ProgramResult Run(const std::vector<std::string>& args) {
    return testing_support::RunProgram(KELLUVENTO_PATH, args, {{"KELC_DATA_DIR", dir_.string()}});
  }
  // Every installation goes into room 1; the gid the command prints is returned so tests can
  // compare resolved members.
  std::string AddInstallation(const std::string& name, const std::string& url) {
    const ProgramResult added =
        Run({"project", "add-installation", file_, "--name", name, "--url", url, "--room", "1"});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    return json::parse(added.out)["gid"];
  }
  json RunJson(const std::vector<std::string>& args) {
    const ProgramResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Passing false disables exceptions, so output that is not JSON becomes a discarded value
    // instead of throwing, and the EXPECT above records the failure.
    return json::parse(r.out, nullptr, false);
  }

  testing_support::TempDir temp_;
  std::filesystem::path dir_ = temp_.Path();
  std::string file_ = (dir_ / "KelLuventoData.xml").string();
};

TEST_F(KelluventoGroups, NestedGroupsResolveEachInstallationOnceAndACycleIsRefused) {
  const std::string desk = AddInstallation("Desk", "http://127.0.0.1:9/box/1");
  const std::string bar = AddInstallation("Bar", "http://127.0.0.1:9/box/2");
  const std::string stage = AddInstallation("Stage", "http://127.0.0.1:9/box/3");
  RunJson({"groups", "add", file_, "--name", "Foyer", "--members", "Desk,Bar"});
  // Bar is in both; a group named like an installation would be ambiguous, so "Stage" the
  // installation is here by name and the group by another.
  RunJson({"groups", "add", file_, "--name", "Back", "--members", "Bar," + stage});
  const json floor = RunJson({"groups", "add", file_, "--name", "Floor", "--members", "Foyer,Back"});
  // Floor holds Foyer (Desk, Bar) and Back (Bar, Stage). Bar appears once, so three installations
  // are expected, in order of first appearance.
  EXPECT_EQ(floor["resolved"], json::array({desk, bar, stage}));
  EXPECT_EQ(floor["groups"], json::array({"Foyer", "Back"}));

  // Floor holds Foyer, so putting Floor into Foyer would close a loop; the refusal names the whole
  // path.
  const ProgramResult cycle = Run({"groups", "change", file_, "--name", "Foyer", "--members", "Desk,Floor"});
  EXPECT_EQ(cycle.exitCode, 2);
  EXPECT_NE(cycle.err.find("\"Foyer\" would hold itself: \"Foyer\" > \"Floor\" > \"Foyer\""), std::string::npos)
      << cycle.err;
  struct Refusal {
    std::vector<std::string> args;
    const char* text;
  };
  // The refusals are: an unknown member, a name that collides with "Foyer" ignoring case, and
  // removing a group that another group still holds.
  const Refusal refusals[] = {
      {{"groups", "add", file_, "--name", "X", "--members", "Cellar"}, "there is no installation or group \"Cellar\""},
      {{"groups", "add", file_, "--name", "foyer", "--members", "Desk"}, "there is already a group \"Foyer\""},
      {{"groups", "remove", file_, "Foyer"}, "is held by the group \"Floor\""},
  };
  for (const Refusal& r : refusals) {
    const ProgramResult result = Run(r.args);
    EXPECT_EQ(result.exitCode, 2) << r.text;
    EXPECT_NE(result.err.find(r.text), std::string::npos) << result.err;
  }

  RunJson({"groups", "rename", file_, "Foyer", "Lobby"});
  const json list = RunJson({"groups", "list", file_});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["name"], "Lobby");
  EXPECT_EQ(list[0]["installations"][1]["name"], "Bar");
  // list[2] is Floor, and its member list shows the new name, so the rename reached the group that
  // refers to it.
  EXPECT_EQ(list[2]["groups"], json::array({"Lobby", "Back"}));
  RunJson({"groups", "remove", file_, "Floor"});
  EXPECT_EQ(RunJson({"groups", "list", file_}).size(), 2u);
}

TEST_F(KelluventoGroups, ASceneIsStoredEditedAndRecalledOnEveryBoxWithItsFade) {
  // The boxes answer without delay; Url(n) has the path /box/n, which the regex below relies on.
  auto boxes = LoopbackBoxServer::AnsweringAfter(std::chrono::milliseconds(0));
  AddInstallation("Desk", boxes.Url(1));
  const std::string bar = AddInstallation("Bar", boxes.Url(2));
  RunJson({"groups", "add", file_, "--name", "Foyer", "--members", "Desk,Bar"});
  // A fade of 0.5 seconds is stored as 500 ms.
  const json stored = RunJson({"scenes", "store", file_, "--name", "Evening", "--group", "Foyer", "--fade", "0.5"});
  ASSERT_EQ(stored["targets"].size(), 2u);
  EXPECT_EQ(stored["fadeMs"], 500);

  const json edited =
      RunJson({"scenes", "set", file_, "Evening", "--installation", "Bar", "lightness=30", "red=", "colortemp=3000"});
  EXPECT_EQ(edited["targets"][1]["installation"], bar);
  EXPECT_EQ(edited["targets"][1]["values"]["lightness"], 30);
  EXPECT_FALSE(edited["targets"][1]["values"].contains("red"));
  // "warmth" is no value name, so the set is refused.
  EXPECT_EQ(Run({"scenes", "set", file_, "Evening", "--installation", "Bar", "warmth=3"}).exitCode, 2);
  RunJson({"scenes", "set", file_, "Evening", "--installation", "Desk", "lightness=80"});

  const ProgramResult recalled = Run({"scenes", "recall", file_, "Evening"});
  ASSERT_EQ(recalled.exitCode, 0) << recalled.err << recalled.out;
  EXPECT_EQ(json::parse(recalled.out)["installations"], 2);
  // Each box's lightness rose to its own target over the fade.
  for (const auto& [box, target] : {std::pair{1, 80}, std::pair{2, 30}}) {
    const std::regex lightness("^/box/" + std::to_string(box) + "\\?.*Lightness=(\\d+)");
    std::vector<int> sent;
    for (const std::string& t : boxes.Targets())
      if (std::smatch m; std::regex_search(t, m, lightness)) sent.push_back(std::stoi(m[1]));
    ASSERT_GE(sent.size(), 2u) << "box " << box;
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end())) << "box " << box;
    EXPECT_EQ(sent.back(), target) << "box " << box;
  }

  RunJson({"scenes", "rename", file_, "Evening", "Late"});
  EXPECT_EQ(RunJson({"scenes", "list", file_})[0]["name"], "Late");
  // The lower-case name still finds "Late".
  RunJson({"scenes", "remove", file_, "late"});
  EXPECT_TRUE(RunJson({"scenes", "list", file_}).empty());
}

TEST_F(KelluventoGroups, AProjectAnEditorHoldsIsRefusedAndAFailedBoxExitsOne) {
  AddInstallation("Desk", "http://127.0.0.1:9/box");  // nothing listens on the discard port
  RunJson({"groups", "add", file_, "--name", "Foyer", "--members", "Desk"});
  RunJson({"scenes", "store", file_, "--name", "Evening", "--group", "Foyer"});
  const ProgramResult failed = Run({"scenes", "recall", file_, "Evening"});
  // Port 9 refuses the recall, so the exit code is 1 and the JSON counts one failed installation.
  EXPECT_EQ(failed.exitCode, 1) << failed.out;
  EXPECT_EQ(json::parse(failed.out)["failed"], 1);

  // The lock file sits next to the project file. It is taken without blocking and held while the
  // add runs, and closing it releases it.
  const int lock = ::open((dir_ / ".lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const ProgramResult refused = Run({"groups", "add", file_, "--name", "Bar", "--members", "Desk"});
  ::close(lock);
  EXPECT_EQ(refused.exitCode, 2);
  // The add is refused with 2 and the editor's wording.
  EXPECT_NE(refused.err.find("Current project is locked!"), std::string::npos) << refused.err;
}

}  // namespace
