// The companion's schedules commands, run as a program on a project file of a temporary
// folder: a schedule built up slot by slot, refusals with their reasons, switching and
// removing, the location, and the coming runs with the days that say why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "RunProgram.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;
using testing_support::ProgramResult;

// The fixture gives each test a fresh temporary folder that holds the registry files, the
// application folder and the project file, and it adds two installations before the test body
// runs.
class KelluventoSchedules : public ::testing::Test {
 protected:
  KelluventoSchedules() {
    // setenv changes the test process's own environment. RunProgram copies that environment into
    // every child, so each run below sees these registry paths.
    setenv("KELC_USER_REG", (dir_ / "user.reg").c_str(), 1);
    setenv("KELC_MACHINE_REG", (dir_ / "machine.reg").c_str(), 1);
    // The machine registry file names dir_/app as the application path, which is where the
    // sequence file below is placed.
    std::ofstream(dir_ / "machine.reg") << "[Software\\Morvanti\\KelC\\Paths]\n\"App\"=\"" << (dir_ / "app").string()
                                        << "\"\n";
    fs::create_directories(dir_ / "app" / "LuventoEditor" / "Sequences");
    // Only a sequence named Sunrise exists. The add with --sequence Sunrise succeeds, while
    // --sequence Nightfall is refused.
    std::ofstream(dir_ / "app" / "LuventoEditor" / "Sequences" / "Sunrise") << "0;0;0;0;0;0;0;0;0;1000\n";
    // EXPECT_EQ in a constructor records a failure but lets construction go on, so a failed add
    // shows up next to the test that depends on it.
    for (const char* name : {"Corridor", "Office"})
      EXPECT_EQ(
          Run({"project", "add-installation", file_, "--name", name, "--url", "http://127.0.0.1:1/box", "--room", "1"})
              .exitCode,
          0);
  }
  // Every child also gets KELC_DATA_DIR set to the temporary folder, on top of the inherited
  // environment.
  ProgramResult Run(const std::vector<std::string>& args) {
    return testing_support::RunProgram(KELLUVENTO_PATH, args, {{"KELC_DATA_DIR", dir_.string()}});
  }
  // Prefixes "schedules" to the arguments, expects exit status 0 and returns the parsed standard
  // output.
  json Ok(std::vector<std::string> args) {
    args.insert(args.begin(), "schedules");
    const ProgramResult r = Run(args);
    // After the insert, args[1] is the subcommand, such as "add", which names the failing step in
    // the message.
    EXPECT_EQ(r.exitCode, 0) << args[1] << ": " << r.err;
    // With exceptions off, output that cannot be parsed yields a discarded value instead of
    // throwing.
    return json::parse(r.out, nullptr, false);
  }

  // The declaration order matters: dir_ is initialized from temp_, and file_ from dir_.
  testing_support::TempDir temp_;
  fs::path dir_ = temp_.Path();
  std::string file_ = (dir_ / "KelLuventoData.xml").string();
};

TEST_F(KelluventoSchedules, BuildsASchedulePrintsItsRunsAndSwitchesIt) {
  // The location is stored before "next", which needs it to compute sunset and dawn and to report
  // the zone.
  Ok({"location", file_, "--latitude", "78.2", "--longitude", "15.6", "--zone", "Arctic/Longyearbyen"});
  EXPECT_EQ(Ok({"add", file_, "--name", "Evening", "--installations", "Corridor", "--days", "every", "--at", "sunset",
                "--latest", "22:00", "--set", "lightness=30,temperature=2700", "--fade", "60"})["slots"],
            1);
  // "evening" in lower case adds a second slot to the schedule "Evening" instead of making a new
  // one, so the count is 2 and the list shows one schedule with both installations.
  EXPECT_EQ(Ok({"add", file_, "--name", "evening", "--installations", "Office", "--days", "weekend", "--at",
                "dawn-00:30", "--sequence", "Sunrise"})["slots"],
            2);
  const json list = Ok({"list", file_});
  ASSERT_EQ(list["schedules"].size(), 1u);
  EXPECT_EQ(list["schedules"][0]["installations"], json::parse(R"(["Corridor", "Office"])"));
  // The stored slot comes back as given, with the fade as the number 60.0.
  EXPECT_EQ(list["schedules"][0]["slots"][0], json::parse(R"({"days": "every", "at": "sunset", "latest": "22:00",
                            "set": "lightness=30,temperature=2700", "fade": 60.0})"));

  // Midsummer on Svalbard: no sunset, the latest bound stands in, and the day says so.
  const json next = Ok({"next", file_, "--count", "3", "--name", "Evening", "--from", "2026-06-20T12:00"});
  ASSERT_EQ(next["runs"].size(), 3u);
  EXPECT_EQ(next["zone"], "Arctic/Longyearbyen");
  // Saturday: the weekend slot has no dawn to start from and is skipped, the day says so.
  EXPECT_EQ(next["runs"][0], json::parse(R"({"schedule": "Evening", "slot": 2, "day": "2026-06-20", "at": null,
                                            "note": "no dawn on 20 June at 78.2 N: skipped"})"));
  EXPECT_EQ(next["runs"][1], json::parse(R"({"schedule": "Evening", "slot": 1, "day": "2026-06-20",
                                            "at": "2026-06-20 22:00:00",
                                            "note": "no sunset on 20 June at 78.2 N: uses latest 22:00"})"));
  // With --count 3, the two slots of 20 June give the first two runs, and the third run falls on
  // 21 June.
  EXPECT_EQ(next["runs"][2]["day"], "2026-06-21");

  // The name matches without regard to case here as well.
  EXPECT_EQ(Ok({"disable", file_, "--name", "EVENING"})["enabled"], false);
  EXPECT_EQ(Ok({"list", file_})["schedules"][0]["enabled"], false);
  // With the only schedule disabled, "next" returns no runs even without --count or --from.
  EXPECT_TRUE(Ok({"next", file_})["runs"].empty());  // nothing enabled
  EXPECT_EQ(Ok({"enable", file_, "--name", "Evening"})["enabled"], true);
  EXPECT_EQ(Ok({"remove", file_, "--name", "Evening"})["removed"], true);
  EXPECT_TRUE(Ok({"list", file_})["schedules"].empty());
}

// Each refusal must exit with status 2 and print its reason on standard error, and afterwards the
// schedules file must still not exist.
TEST_F(KelluventoSchedules, RefusesBadInputWithTheReasonAndChangesNothing) {
  // The last case appends a second --installations naming an installation the project lacks.
  const std::vector<std::string> base = {"schedules", "add", file_, "--name", "A", "--installations", "Corridor"};
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {{"--days", "funday", "--at", "07:00", "--off"}, "unknown day \"funday\""},
      {{"--days", "every", "--at", "25:00", "--off"}, "\"25:00\" is neither a clock time"},
      {{"--days", "every", "--at", "dusk+05:00", "--off"}, "the offset of \"dusk+05:00\" is over 4 hours"},
      {{"--days", "every", "--at", "07:00", "--sequence", "Nightfall"}, "the sequence \"Nightfall\" does not exist"},
      {{"--days", "every", "--at", "07:00", "--set", "lightness=101"}, "lightness 101 is outside 0 to 100"},
      {{"--days", "every", "--at", "07:00"}, "give exactly one of --set, --sequence, --stop and --off"},
      {{"--days", "every", "--at", "07:00", "--off", "--installations", "Cellar"},
       "the project has no installation \"Cellar\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = base;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = Run(args);
    // The reason is streamed so that a failing case can be identified.
    EXPECT_EQ(r.exitCode, 2) << c.reason;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
  // Refusals of the location command: a latitude outside the allowed range and a time zone the
  // system does not know.
  for (const auto& [lat, lon, zone, reason] :
       std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
           {"91", "0", "UTC", "latitude 91 is outside -90 to 90 degrees"},
           {"50", "10", "Europe/Atlantis", "the time zone \"Europe/Atlantis\" is not known to this system"}}) {
    const ProgramResult r =
        Run({"schedules", "location", file_, "--latitude", lat, "--longitude", lon, "--zone", zone});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
  }
  // None of the refused commands, whether add or location, wrote the schedules file into the data
  // folder.
  EXPECT_FALSE(fs::exists(dir_ / "LuventoSchedules.json"));
  // Removing a schedule that does not exist also exits with status 2.
  EXPECT_EQ(Run({"schedules", "remove", file_, "--name", "A"}).exitCode, 2);
  // The help text lists the usage of "schedules next".
  EXPECT_NE(Run({"--help"}).out.find("kelluvento schedules next FILE"), std::string::npos);
}

}  // namespace
