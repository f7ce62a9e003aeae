// The open project's schedules at work against the box simulator, on the hand-driven
// clock: what holds is sent once after the start, a slot's fade at its time, a person's
// write holds until the next slot, a schedule switched off is saved within the save delay,
// and a damaged schedules file is moved aside with a red line.
#include <gtest/gtest.h>

#include "LocalTime.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "BoxSimProcess.h"
#include "PlayerRig.h"
#include "app/LuventoScheduleService.h"
#include "app/LuventoSchedulesFile.h"
#include "suite/KelLuventoProjectChannel.h"

namespace {

using testing_support::BoxSimProcess;
using testing_support::PlayerRig;

// Collects every value of `parameter` from the GET /box requests in the simulator's log, in log
// order. The pattern needs `?` or `&` right before the name, so a name that only ends another
// parameter's name is not matched. `[^\n]*` keeps each match within one request line. Example:
// "GET /box?Room=0&Lightness=80" with "Lightness" gives 80.
std::vector<int> ValuesSent(const BoxSimProcess& sim, const std::string& parameter) {
  const std::regex get("GET /box\\?[^\\n]*[?&]" + parameter + "=(\\d+)");
  std::vector<int> values;
  const std::string output = sim.Output();
  for (auto it = std::sregex_iterator(output.begin(), output.end(), get); it != std::sregex_iterator(); ++it)
    values.push_back(std::stoi((*it)[1]));
  return values;
}

// Reads the text as a wall time in Europe/Berlin and converts it to a FileTime through UTC. In
// January Berlin is UTC+1, so "2026-01-05 18:59:00" becomes 17:59:00 UTC.
FileTime Berlin(const std::string& local) {
  const date::local_seconds t = testing_support::LocalSeconds(local);
  return filetime::FromUnixSeconds(date::zoned_seconds("Europe/Berlin", t).get_sys_time().time_since_epoch().count());
}

// One schedule for both offices. Its slot times are read in the Berlin zone. The 19:00 slot's
// "fade" of 2 shows up in the service's line as "over 2 s".
const char* kFile = R"({"location": {"zone": "Europe/Berlin"}, "schedules": [
  {"name": "Offices evening", "installations": ["Office 1", "Office 2"], "slots": [
    {"days": "every", "at": "07:00", "set": "lightness=80"},
    {"days": "every", "at": "19:00", "set": "lightness=30", "fade": 2}]}]})";

// A PlayerRig with two installations on the simulator. `service` stays null until the test has
// written the file and set the clock, so the service sees both of them when it is built.
class ScheduleRig {
 public:
  ScheduleRig() {
    for (const char* name : {"Office 1", "Office 2"}) {
      CLuventoInstallation& inst = rig.AddInstallation(sim.OpenUrl());
      inst.SetName(name);
      installations.push_back(&inst);
    }
  }
  std::filesystem::path Folder() const { return rig.doc.GetProjectModel()->GetFolder(); }
  void WriteFile(const std::string& text) const { std::ofstream(Folder() / CLuventoSchedulesFile::kFileName) << text; }
  // The loop's tick for `ms` of the hand-driven clock.
  void Run(std::uint64_t ms) {
    // Advances the clock in 50 ms steps and rounds up to a whole step: Run(100) is 2 ticks and
    // Run(63 * 1000) is 1260. In each step the document ticks before the service, then the rig
    // settles. `service` must already be set.
    for (std::uint64_t t = 0; t < ms; t += 50) {
      rig.clock.AdvanceMs(50);
      rig.doc.Tick();
      service->Tick();
      rig.Settle();
    }
  }
  // With `red`, only lines in the error colour count. An empty `part` matches every line, so
  // LinesWith("", true) lists all red lines.
  std::vector<std::string> LinesWith(const std::string& part, bool red = false) const {
    std::vector<std::string> found;
    for (const auto& line : rig.host.lines)
      if (line.text.find(part) != std::string::npos && (!red || line.colour == colours::kError))
        found.push_back(line.text);
    return found;
  }

  BoxSimProcess sim;
  PlayerRig rig;
  std::vector<CLuventoInstallation*> installations;
  std::unique_ptr<CLuventoScheduleService> service;
};

TEST(ScheduleServicePeer, CatchesUpOnceThenFadesAtTheSlotAndAPersonsWriteHolds) {
  ScheduleRig s;
  s.WriteFile(kFile);
  // The 07:00 slot holds at this time, and the 19:00 slot is one minute away.
  s.rig.clock.Set(Berlin("2026-01-05 18:59:00"));
  s.service = std::make_unique<CLuventoScheduleService>(s.rig.doc, s.rig.host, s.rig.clock);
  s.Run(100);
  // The morning's slot holds: one request per box, one line.
  EXPECT_EQ(ValuesSent(s.sim, "Lightness"), (std::vector<int>{80, 80}));
  EXPECT_EQ(s.LinesWith("Schedule \"Offices evening\""),
            std::vector<std::string>{
                "Schedule \"Offices evening\": Lightness 80 on 2 installations (what holds now, caught up)"});

  // A person dims Office 2 through the station's road: it holds until the next slot, so
  // the schedule switched off and on again catches up Office 1 alone.
  const GUID lightness2 = s.installations[1]->GetDataPointByType(LuventoTypeLightness)->GetGid();
  ASSERT_EQ(s.rig.port->WriteDataPoint(lightness2, Variant(10.0)), S_OK);
  // Waits until the write has reached the program side, so the service sees a person's write
  // before the next ticks.
  CKelLuventoProjectChannel::For(s.rig.project)->ToProgram().WaitDelivered();
  s.Run(100);
  // The manual hold on Office 2 lasts until the next slot, which is 19:00 Berlin.
  EXPECT_EQ(s.service->Engine().ManualUntil(s.installations[1]->GetGid()),
            CLuventoScheduleEngine::ToInstant(Berlin("2026-01-05 19:00:00")));
  // Switching off and on again makes the service catch up. Office 2 is held manually, so only
  // Office 1 is counted.
  s.service->SetEnabled("Offices evening", false);
  s.service->SetEnabled("Offices evening", true);
  s.Run(100);
  EXPECT_EQ(
      s.LinesWith("Schedule \"Offices evening\": Lightness 80 on 1 installation (what holds now, caught up)").size(),
      1u);
  EXPECT_EQ(s.installations[1]->GetDataPointByType(LuventoTypeLightness)->GetValue(), 10);

  // The next slot takes both again, with its fade.
  s.Run(63 * 1000);
  // The clock stands at about 18:59:00.3 here. Adding 63 s reaches 19:00:03.3, which passes the
  // slot and its 2 s fade.
  EXPECT_EQ(s.LinesWith("Schedule \"Offices evening\": Lightness 30 over 2 s on 2 installations").size(), 1u);
  EXPECT_EQ(s.installations[0]->GetDataPointByType(LuventoTypeLightness)->GetValue(), 30);
  EXPECT_EQ(s.installations[1]->GetDataPointByType(LuventoTypeLightness)->GetValue(), 30);
  // The slot ends the manual hold, so ManualUntil is empty again.
  EXPECT_FALSE(s.service->Engine().ManualUntil(s.installations[1]->GetGid()));
  EXPECT_EQ(ValuesSent(s.sim, "Lightness").back(), 30);
  // The message after `<<` is evaluated only when the check fails, and then the list is not empty,
  // so `[0]` exists.
  EXPECT_TRUE(s.LinesWith("", true).empty()) << s.LinesWith("", true)[0];
}

TEST(ScheduleServicePeer, ASwitchedOffScheduleIsSavedWithinTheDelayAndStops) {
  ScheduleRig s;
  s.WriteFile(kFile);
  s.rig.clock.Set(Berlin("2026-01-05 18:00:00"));
  // The last argument is the save delay, 1000 ms here.
  s.service = std::make_unique<CLuventoScheduleService>(s.rig.doc, s.rig.host, s.rig.clock, 1000);
  s.Run(50);
  // The name matches despite different case. An empty result means success.
  EXPECT_EQ(s.service->SetEnabled("offices EVENING", false), "");
  EXPECT_EQ(s.service->SetEnabled("Nowhere", false), "there is no schedule \"Nowhere\"");
  // This brings the time since SetEnabled to 950 ms, still short of the 1000 ms delay.
  s.Run(950);
  std::string problem;
  auto read = CLuventoSchedulesFile(s.Folder()).Read("x");
  EXPECT_TRUE(read.schedules.schedules[0].enabled);  // not yet: within the save delay
  // This brings the time since SetEnabled to 1050 ms, past the delay, so the file now holds the
  // disabled schedule.
  s.Run(100);
  read = CLuventoSchedulesFile(s.Folder()).Read("x");
  ASSERT_EQ(read.schedules.schedules.size(), 1u);
  EXPECT_FALSE(read.schedules.schedules[0].enabled);
  const std::size_t sent = ValuesSent(s.sim, "Lightness").size();
  // A jump onto the 19:00 slot must not send anything while the schedule is off.
  s.rig.clock.Set(Berlin("2026-01-05 19:00:00"));
  s.Run(100);
  EXPECT_EQ(ValuesSent(s.sim, "Lightness").size(), sent);
}

TEST(ScheduleServicePeer, ADamagedFileIsMovedAsideInRedAndNeverOverwrittenByNothing) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // One case does not parse at all. The other parses but names an unknown day.
  const Case cases[] = {
      {"{\"schedules\": [", "does not parse"},
      {R"({"schedules": [{"name": "A", "slots": [{"days": "someday", "at": "07:00", "off": true}]}]})",
       "cannot be used (schedule \"A\", slot 1: unknown day \"someday\""}};
  for (const Case& c : cases) {
    ScheduleRig s;
    s.WriteFile(c.text);
    s.service = std::make_unique<CLuventoScheduleService>(s.rig.doc, s.rig.host, s.rig.clock);
    s.Run(50);
    // Each damaged file gives exactly one red line.
    const auto red = s.LinesWith(c.reason, true);
    ASSERT_EQ(red.size(), 1u) << c.text;
    // `rfind` at position 0 tests whether the line starts with this text.
    EXPECT_EQ(red[0].rfind("Schedules: the file ", 0), 0u) << red[0];
    std::size_t copies = 0;
    // Looks for moved-aside copies, named with the file's name and ".damaged-" as a prefix. There
    // must be one, and it must hold the exact bytes that were written.
    for (const auto& entry : std::filesystem::directory_iterator(s.Folder()))
      if (entry.path().filename().string().rfind(std::string(CLuventoSchedulesFile::kFileName) + ".damaged-", 0) == 0) {
        ++copies;
        std::ifstream in(entry.path());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
      }
    EXPECT_EQ(copies, 1u);
    // The file's own name is left free after the move.
    EXPECT_FALSE(std::filesystem::exists(s.Folder() / CLuventoSchedulesFile::kFileName));
  }
}

}  // namespace
