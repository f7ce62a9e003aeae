// The companion's project, user and sequence commands, run as a program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <thread>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "ReadFile.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;
using testing_support::ProgramResult;
using testing_support::ReadFile;

// Each test gets its own data directory, and both editor hives point at files in it that nothing
// writes, so neither the machine's projects nor its settings leak in.
class KelluventoCommands : public ::testing::Test {
 protected:
  // The companion reads the editor's hives: these tests use empty ones of their own.
  KelluventoCommands() {
    setenv("KELC_USER_REG", (dir_ / "user.reg").c_str(), 1);
    setenv("KELC_MACHINE_REG", (dir_ / "machine.reg").c_str(), 1);
  }
  // Only KELC_DATA_DIR is added per run; input is fed to the program's standard input, which is
  // how "users add" receives its password.
  ProgramResult Run(const std::vector<std::string>& args, const std::string& input = {}) {
    return testing_support::RunProgram(KELLUVENTO_PATH, args, {{"KELC_DATA_DIR", dir_.string()}}, input);
  }
  testing_support::TempDir temp_;
  // This is declared after temp_, so it is initialised from an already constructed TempDir; the
  // constructor above relies on it.
  fs::path dir_ = temp_.Path();
};

TEST_F(KelluventoCommands, ProjectsLifecycleAndRefusals) {
  auto created = Run({"projects", "create", "Hall A", "--author", "Ann", "--description", "Ground floor"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  // The gid printed by create names the project's folder: Projects/<gid>/KelLuventoData.xml.
  std::string gid = json::parse(created.out)["gid"];
  EXPECT_EQ(json::parse(created.out)["file"], (dir_ / "Projects" / gid / "KelLuventoData.xml").string());

  auto list = json::parse(Run({"projects", "list"}).out);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["gid"], gid);
  EXPECT_EQ(list[0]["name"], "Hall A");
  EXPECT_EQ(list[0]["author"], "Ann");
  EXPECT_EQ(list[0]["description"], "Ground floor");
  // "created" is a file time in 100-ns steps since 1601, so any value above this count lies after
  // 1970.
  EXPECT_GT(list[0]["created"].get<std::uint64_t>(), 116444736000000000u);

  struct Refusal {
    std::vector<std::string> args;
    std::string code;
  };
  // A name that differs only in case collides with "Hall A". Names with ".." or a slash are
  // refused as paths. Renaming an unknown gid is refused, but no code is checked for it.
  const Refusal refusals[] = {
      {{"projects", "create", "hall a"}, "0x8004A002"},  // in use, whatever the case
      {{"projects", "create", "../etc"}, "0x8004A001"},
      {{"projects", "create", "a/b"}, "0x8004A001"},
      {{"projects", "rename", "6B29FC40-CA47-1067-B31D-00DD010662DA", "X"}, ""},
  };
  for (const Refusal& r : refusals) {
    auto result = Run(r.args);
    // args[2] is the name or gid under test.
    EXPECT_EQ(result.exitCode, 2) << r.args[2];
    EXPECT_TRUE(result.out.empty()) << result.out;
    if (!r.code.empty()) {
      EXPECT_EQ(json::parse(result.err)["code"], r.code) << result.err;
    }
  }
  // Projects/../etc would resolve to dir_/etc, so this confirms the refused name created nothing
  // outside Projects.
  EXPECT_FALSE(fs::exists(dir_ / "etc"));

  ASSERT_EQ(Run({"projects", "rename", gid, "Hall B"}).exitCode, 0);
  EXPECT_EQ(json::parse(Run({"projects", "list"}).out)[0]["name"], "Hall B");

  // An editor elsewhere holds the project: the organizer's words for it, not "Error".
  const int held = ::open((dir_ / "Projects" / gid / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  // LOCK_NB makes the test fail at once instead of blocking if the lock were already held. The
  // rename runs while this descriptor holds the lock, and closing it releases the lock.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  auto locked = Run({"projects", "rename", gid, "Hall C"});
  ::close(held);
  EXPECT_EQ(locked.exitCode, 2);  // a refusal, like the others above
  // The whole stderr is compared, so the code and message must match exactly, with no other
  // fields.
  EXPECT_EQ(json::parse(locked.err), json({{"code", "0x8004A067"}, {"message", "The project is locked!"}}));
  // This runs after close, so the lock no longer stands in the way.
  ASSERT_EQ(Run({"projects", "delete", gid}).exitCode, 0);
  EXPECT_EQ(json::parse(Run({"projects", "list"}).out), json::array());
}

// The file times stay numbers for scripts; beside them the same instants as a person
// reads them, in the zone of the machine, whatever its offset.
TEST_F(KelluventoCommands, ProjectsListShowsTimesInTheMachinesZone) {
  ASSERT_EQ(Run({"projects", "create", "Hall A"}).exitCode, 0);
  // The zones are POSIX TZ strings, whose offset sign is inverted, while offsetSeconds is positive
  // east of UTC: "<+0530>-5:30" is 19800 seconds ahead.
  const struct {
    const char* zone;
    long offsetSeconds;
    const char* suffix;
  } zones[] = {
      {"UTC0", 0, "+00:00"},
      {"<+0530>-5:30", 5 * 3600 + 30 * 60, "+05:30"},
      {"<-03>3", -3 * 3600, "-03:00"},
  };
  for (const auto& z : zones) {
    SCOPED_TRACE(z.zone);
    // RunProgram is called directly because Run cannot add TZ next to KELC_DATA_DIR.
    auto listed = testing_support::RunProgram(KELLUVENTO_PATH, {"projects", "list"},
                                              {{"KELC_DATA_DIR", dir_.string()}, {"TZ", z.zone}});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const json project = json::parse(listed.out).at(0);
    for (const char* field : {"created", "modified"}) {
      const auto fileTime = project.at(field).get<std::uint64_t>();
      // 100-ns steps since 1601: 116444736000000000 of them up to 1970.
      const std::time_t local =
          static_cast<std::time_t>((fileTime - 116444736000000000u) / 10000000u) + z.offsetSeconds;
      std::tm tm{};
      gmtime_r(&local, &tm);
      char text[32];
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
      // The readable twin of each field is named after it with "Text" appended, for example
      // "createdText".
      EXPECT_EQ(project.at(std::string(field) + "Text"), std::string(text) + z.suffix);
    }
  }
}

TEST_F(KelluventoCommands, UsersKeepNoPasswordInTheClear) {
  const std::string password = "Sehr geheim 42";
  // The password arrives on standard input, never among the arguments.
  auto added = Run({"users", "add", "ann", "--right", "6B29FC40-CA47-1067-B31D-00DD010662DA"}, password);
  ASSERT_EQ(added.exitCode, 0) << added.err;
  auto list = json::parse(Run({"users", "list"}).out);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "ann");
  EXPECT_EQ(list[0]["rights"], json::array({"6B29FC40-CA47-1067-B31D-00DD010662DA"}));

  // Neither the plain password nor read permission for others may show up in the users file.
  EXPECT_EQ(ReadFile(dir_ / "Station" / "users").find(password), std::string::npos);
  EXPECT_EQ(fs::status(dir_ / "Station" / "users").permissions() & fs::perms::others_read, fs::perms::none);

  EXPECT_EQ(Run({"users", "remove", "ann"}).exitCode, 0);
  // The second removal finds no "ann" and is refused with 2.
  EXPECT_EQ(Run({"users", "remove", "ann"}).exitCode, 2);
}

TEST_F(KelluventoCommands, SequenceParse) {
  // Three lines go in, but two steps are expected. The CRLF line's eleven semicolon fields map in
  // order onto red through fadeMs. The tab-and-semicolon line gives red 100, waitTime 1 and fadeMs
  // 0. No step is expected from "1,2".
  std::ofstream(dir_ / "wheel") << "10;20;30;40;50;4000;60;300;400;2;1500\r\n1,2\n100\t0\t0\t0\t;;;;;1\n";
  auto parsed = Run({"sequence", "parse", (dir_ / "wheel").string()});
  ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
  json out = json::parse(parsed.out);
  ASSERT_EQ(out["steps"].size(), 2u);
  EXPECT_EQ(out["steps"][0], json::parse(R"({"red":10,"green":20,"blue":30,"white":40,"acv":50,
      "colorTemperature":4000,"lightness":60,"x":300,"y":400,"waitTime":2,"fadeMs":1500})"));
  EXPECT_EQ(out["steps"][1]["red"], 100);
  EXPECT_EQ(out["steps"][1]["waitTime"], 1);
  EXPECT_EQ(out["steps"][1]["fadeMs"], 0);

  auto missing = Run({"sequence", "parse", (dir_ / "nothing").string()});
  EXPECT_EQ(missing.exitCode, 1);
  // A missing file is an error (exit 1), not a refusal, and stderr must carry the loader's
  // message.
  EXPECT_NE(missing.err.find("Error occurred while loading the sequence"), std::string::npos) << missing.err;
}

}  // namespace

namespace {

TEST_F(KelluventoCommands, ProjectDumpAndResave) {
  const std::string source = std::string(PROJECT_FILES_DIR) + "/upper_case.xml";
  // --show-secrets adds the installations' passwords to the dump.
  auto dumped = Run({"project", "dump", source, "--show-secrets"});
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  json original = json::parse(dumped.out);
  EXPECT_EQ(original["result"], 0);
  ASSERT_FALSE(original["installations"].empty());
  EXPECT_EQ(original["installations"][0]["dataPoints"].size(), 12u);

  // Data points missing from the source get fresh identities on every load, so compare
  // a resaved file with its own resave.
  const std::string copy = (dir_ / "KelLuventoData.xml").string();
  const std::string second = (dir_ / "second.xml").string();
  // The first resave also sets a new project name and author; the second resave of the copy
  // changes nothing, so it must reproduce the copy's installations exactly.
  auto resaved = Run({"project", "resave", source, copy, "--name", "Copy", "--author", "Ann"});
  ASSERT_EQ(resaved.exitCode, 0) << resaved.err;
  ASSERT_EQ(Run({"project", "resave", copy, second}).exitCode, 0);
  json first = json::parse(Run({"project", "dump", copy, "--show-secrets"}).out);
  json again = json::parse(Run({"project", "dump", second, "--show-secrets"}).out);
  EXPECT_EQ(again["installations"], first["installations"]);
  // The first data point is expected to come through the resave identical to the source's.
  EXPECT_EQ(first["installations"][0]["dataPoints"][0], original["installations"][0]["dataPoints"][0]);
  EXPECT_EQ(first["connectAtStart"], original["connectAtStart"]);

  json hidden = json::parse(Run({"project", "dump", copy}).out);
  // Without --show-secrets no installation may even carry a "password" key.
  for (const auto& inst : hidden["installations"]) EXPECT_FALSE(inst.contains("password"));

  const std::string broken = std::string(PROJECT_FILES_DIR) + "/malformed.xml";
  auto failed = Run({"project", "dump", broken});
  EXPECT_EQ(failed.exitCode, 1);
  // A failed load still prints JSON on stdout, with a nonzero result, and exits 1.
  EXPECT_NE(json::parse(failed.out)["result"], 0);
  const std::string notWritten = (dir_ / "out.xml").string();
  EXPECT_EQ(Run({"project", "resave", broken, notWritten}).exitCode, 1);
  EXPECT_FALSE(fs::exists(notWritten)) << "a file that does not load never becomes an empty project";
}

}  // namespace

namespace {

TEST_F(KelluventoCommands, AddInstallationsToANewProjectFile) {
  const std::string file = (dir_ / "KelLuventoData.xml").string();
  // The file does not exist yet, so this first add creates it. RunProgram is called directly so
  // the password can go into the environment next to KELC_DATA_DIR.
  auto first = testing_support::RunProgram(
      KELLUVENTO_PATH,
      {"project", "add-installation", file, "--name", "Foyer", "--url", "http://127.0.0.1:8088/secure/box", "--user",
       "demo", "--room", "2", "--project-name", "Demo"},
      {{"KELLUVENTO_PASSWORD", "s3cret pass"}, {"KELC_DATA_DIR", dir_.string()}});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(Run({"project", "add-installation", file, "--name", "Hall", "--url", "http://127.0.0.1:8088/box",
                 "--all-rooms"})
                .exitCode,
            0);
  // Neither --room nor --all-rooms is given, so the add is refused.
  EXPECT_EQ(Run({"project", "add-installation", file, "--name", "X", "--url", "u"}).exitCode, 2) << "no room";

  json dump = json::parse(Run({"project", "dump", file, "--show-secrets"}).out);
  ASSERT_EQ(dump["installations"].size(), 2u);
  EXPECT_EQ(dump["installations"][0]["name"], "Foyer");
  EXPECT_EQ(dump["installations"][0]["room"], 2);
  EXPECT_EQ(dump["installations"][0]["password"], "s3cret pass");
  EXPECT_EQ(dump["installations"][1]["allRooms"], true);
  // A newly added installation gets twelve data points, the same count the sample project shows.
  EXPECT_EQ(dump["installations"][1]["dataPoints"].size(), 12u);
  EXPECT_EQ(ReadFile(file).find("s3cret"), std::string::npos) << "the password is enciphered in the file";
}

}  // namespace

namespace {

// What the file cannot keep is refused before it is touched, with one line and status 2.
TEST_F(KelluventoCommands, AddInstallationRefusesWhatTheFileCannotKeep) {
  const std::string file = (dir_ / "KelLuventoData.xml").string();
  ASSERT_EQ(Run({"project", "add-installation", file, "--name", "Foyer", "--url", "http://box/", "--room", "7"}).exitCode,
            0);
  // This snapshot lets each refused case prove the file's bytes stayed untouched.
  const std::string before = ReadFile(file);
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string password;
    const char* message;
  } cases[] = {
      {"room 0", {"--name", "X", "--url", "u", "--room", "0"}, "", "(0 is no room)"},
      {"room 9", {"--name", "X", "--url", "u", "--room", "9"}, "", "--room must be 1..8"},
      {"password of 64 bytes", {"--name", "X", "--url", "u", "--all-rooms"}, std::string(64, 'p'), "longer than 63"},
      {"name not UTF-8",
       {"--name",
        "K\xFC"
        "che",
        "--url", "u", "--all-rooms"},
       "",
       "--name is not UTF-8"},
      {"URL not UTF-8", {"--name", "X", "--url", "http://b\xC0\xAF/", "--all-rooms"}, "", "--url is not UTF-8"},
      {"control character",
       {"--name", "X", "--url", "u", "--description", "a\x01", "--all-rooms"},
       "",
       "--description holds control characters"},
      {"password not UTF-8", {"--name", "X", "--url", "u", "--all-rooms"}, "p\xFF", "KELLUVENTO_PASSWORD is not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"project", "add-installation", file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // Each case sets its own KELLUVENTO_PASSWORD, so the 64-byte and non-UTF-8 passwords are
    // tested through the environment, where the program reads them.
    auto r = testing_support::RunProgram(KELLUVENTO_PATH, args,
                                         {{"KELLUVENTO_PASSWORD", c.password}, {"KELC_DATA_DIR", dir_.string()}});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Exactly one newline means the refusal is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadFile(file), before);
  }
  // A password of 63 bytes is the longest the file keeps.
  auto longest = testing_support::RunProgram(
      KELLUVENTO_PATH, {"project", "add-installation", file, "--name", "Y", "--url", "u", "--all-rooms"},
      {{"KELLUVENTO_PASSWORD", std::string(63, 'p')}, {"KELC_DATA_DIR", dir_.string()}});
  ASSERT_EQ(longest.exitCode, 0) << longest.err;
  // Index 1, because Foyer from the set-up is installation 0.
  EXPECT_EQ(json::parse(Run({"project", "dump", file, "--show-secrets"}).out)["installations"][1]["password"],
            std::string(63, 'p'));
}

// Rooms are typed and shown as the installation dialog numbers them; the file keeps them
// from 0, as the editor stores what its dialog took.
TEST_F(KelluventoCommands, RoomsAreNumberedAsInTheDialog) {
  // Rooms 1, 3 and 8 are stored as 0, 2 and 7. Room 0 gets its own message, while 9, -1 and "2.0"
  // (not an integer) share the 1..8 message.
  struct Case {
    const char* room;
    const char* stored;  // nullptr: refused
    const char* message;
  } cases[] = {
      {"1", "0", ""},
      {"3", "2", ""},
      {"8", "7", ""},
      {"0", nullptr, "rooms are numbered as in the installation dialog, starting at 1 (0 is no room)"},
      {"9", nullptr, "--room must be 1..8, got 9"},
      {"-1", nullptr, "--room must be 1..8, got -1"},
      {"2.0", nullptr, "--room must be 1..8, got 2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    const std::string file = (dir_ / ("room-" + std::string(c.room) + ".xml")).string();
    auto added = Run({"project", "add-installation", file, "--name", "Foyer", "--url", "u", "--room", c.room});
    // box send must apply the same room rule. Port 1 means an accepted room gets past the
    // arguments and fails only at the connection, with exit 1.
    auto sent = Run({"box", "send", "--url", "http://127.0.0.1:1/box", "--room", c.room, "red=1"});
    if (!c.stored) {
      for (const auto& r : {added, sent}) {
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      }
      // A refused add must not even create the file.
      EXPECT_FALSE(fs::exists(file));
      continue;
    }
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_NE(ReadFile(file).find("ROOM=\"" + std::string(c.stored) + "\""), std::string::npos);
    // The dump turns the stored room back into the dialog number, for example stored "2" shown as
    // 3.
    EXPECT_EQ(json::parse(Run({"project", "dump", file}).out)["installations"][0]["room"], std::stoi(c.room));
    EXPECT_EQ(sent.exitCode, 1) << "taken, and refused only by the missing box: " << sent.err;
  }
}

// Twenty companions at once on one file wait for one another: none is lost.
TEST_F(KelluventoCommands, ParallelAddInstallationsAreAllKept) {
  const std::string file = (dir_ / "KelLuventoData.xml").string();
  constexpr int kCompanions = 20;
  // Every slot starts at -1, so a thread that never stored its exit code reads as a failure.
  std::vector<int> status(kCompanions, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCompanions; ++i)
    threads.emplace_back([&, i] {
      // i is captured by value and each thread writes only its own slot, so the threads never
      // write the same element; join comes before any read.
      status[static_cast<std::size_t>(i)] =
          Run({"project", "add-installation", file, "--name", "Box " + std::to_string(i), "--url", "u", "--all-rooms"})
              .exitCode;
    });
  for (auto& t : threads) t.join();
  for (int s : status) EXPECT_EQ(s, 0);
  // Twenty installations in the end means no process overwrote another's addition.
  EXPECT_EQ(json::parse(Run({"project", "dump", file}).out)["installations"].size(), std::size_t{kCompanions});
}

// Files the editor accepts but whose texts or password are no UTF-8 text, and inputs
// that are no regular file: never a library's exception, never a hang.
TEST_F(KelluventoCommands, DumpPrintsRepairedTextsAndRefusesWhatIsNoFile) {
  auto texts = Run({"project", "dump", std::string(PROJECT_FILES_DIR) + "/bad_texts.xml"});
  ASSERT_EQ(texts.exitCode, 0) << texts.err;
  // The invalid byte in the stored name comes out as U+FFFD instead of failing the dump.
  EXPECT_EQ(json::parse(texts.out)["installations"][0]["name"], "K\uFFFDche");

  // Enciphered with another machine's key, the password does not decode here.
  const std::string file = (dir_ / "KelLuventoData.xml").string();
  const fs::path otherMachine = dir_ / "other.reg";
  // This writes a machine hive as REGEDIT4 text with a different ProjectPasswordKey, used only for
  // the add. The dump below runs without that override, so the password cannot be deciphered and
  // is reported as null with a flag.
  std::ofstream(otherMachine) << "REGEDIT4\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\Security]\n"
                                 "\"ProjectPasswordKey\"=\"another machine's key\"\n";
  ASSERT_EQ(testing_support::RunProgram(KELLUVENTO_PATH,
                                        {"project", "add-installation", file, "--name", "X", "--url", "u", "--all-rooms"},
                                        {{"KELLUVENTO_PASSWORD", "s3cret"}, {"KELC_MACHINE_REG", otherMachine.string()}})
                .exitCode,
            0);
  auto foreign = Run({"project", "dump", file, "--show-secrets"});
  ASSERT_EQ(foreign.exitCode, 0) << foreign.err;
  const json installation = json::parse(foreign.out)["installations"][0];
  EXPECT_EQ(installation["passwordUndecodable"], true);
  EXPECT_TRUE(installation["password"].is_null());

  const fs::path fifo = dir_ / "fifo.xml";
  // A FIFO never ends or opens without a writer, and /dev/zero never ends, so both must be refused
  // by file type before reading, with a one-line error.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& input : {fifo.string(), std::string("/dev/zero")}) {
    SCOPED_TRACE(input);
    auto r = Run({"project", "dump", input});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
