// Schedules in the real service process ("KelLuventoEditor --headless") against the box
// simulator and a real Mosquitto broker, its wall clock moved by the test's offset file
// (the service's test hook; its steady clock stays the system's): a slot fires at its
// time on the box, and a service killed with SIGKILL and started again within the
// catch-up window puts every box into the state that should hold, one request per box.
#include <gtest/gtest.h>

#include <signal.h>
#include "LocalTime.h"

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "BoxSimProcess.h"
#include "DocTestSupport.h"
#include "EditorProcess.h"
#include "MosquittoBroker.h"
#include "RecordingBoxHost.h"
#include "app/LuventoSchedulesFile.h"
#include "app/LuventoTestWallClock.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

constexpr int kBoxes = 3;

// Lightness requests the simulator took, per room parameter ("Room=0" is room 1).
std::map<int, std::vector<int>> LightnessByRoom(const BoxSimProcess& sim) {
  const std::regex get("GET /box\\?Room=(\\d+)&[^\\n]*Lightness=(\\d+)");
  std::map<int, std::vector<int>> sent;
  const std::string output = sim.Output();
  for (auto it = std::sregex_iterator(output.begin(), output.end(), get); it != std::sregex_iterator(); ++it)
    sent[std::stoi((*it)[1])].push_back(std::stoi((*it)[2]));
  return sent;
}

std::size_t Count(const std::map<int, std::vector<int>>& sent) {
  std::size_t n = 0;
  for (const auto& [room, values] : sent) n += values.size();
  return n;
}

std::int64_t RealMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// UTC "2026-01-05 12:00:00" in milliseconds since 1970.
std::int64_t UtcMs(const std::string& text) {
  // The same fields as a local time, read as UTC.
  const auto t = testing_support::LocalSeconds(text);
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

class ScheduleProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    project = suite.CreateProject("Offices");
    ASSERT_FALSE(project.IsNull());
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
    for (int room = 0; room < kBoxes; ++room) {
      CLuventoInstallation& inst = *doc.GetInstallations().AddNew();
      inst.SetUrl(sim.OpenUrl());
      inst.SetRoom(room);
      inst.SetName("Office " + std::to_string(room + 1));
    }
    doc.SetConnectAtStart(true);
    folder = doc.GetProjectModel()->GetFolder();
    doc.CloseDocument();
    std::filesystem::create_directories(dir.Path() / "tmp");
    std::filesystem::create_directories(dir.Path() / "app" / "LuventoEditor" / "Sequences");
    dir.Write("machine.reg", "[Software\\Morvanti\\KelC\\KelStation\\Paths]\n\"Data\"=\"" + suite.data.Str() +
                                 "\"\n[Software\\Morvanti\\KelC\\Paths]\n\"Temp\"=\"" + (dir.Path() / "tmp").string() +
                                 "\"\n\"App\"=\"" + (dir.Path() / "app").string() +
                                 "\"\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\MQTT]\n\"Enabled\"=dword:00000001\n"
                                 "\"Host\"=\"127.0.0.1\"\n\"Port\"=dword:" +
                                 Hex(broker.Port()) + "\n");
  }
  static std::string Hex(int n) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(n));
    return text;
  }
  void WriteSchedules(int catchUpMinutes) {
    std::ofstream(std::filesystem::path(folder) / CLuventoSchedulesFile::kFileName)
        << R"({"location": {"zone": "UTC"}, "CatchUpWindow": )" << catchUpMinutes
        << R"(, "schedules": [{"name": "Offices", "installations": ["Office 1", "Office 2", "Office 3"], "slots": [
             {"days": "every", "at": "07:00", "set": "lightness=70"},
             {"days": "every", "at": "12:00", "set": "lightness=40"}]}]})";
  }
  // The service's wall clock stands at `utc` now.
  void SetServiceTime(const std::string& utc) { std::ofstream(dir.Path() / "offset") << UtcMs(utc) - RealMs(); }
  std::unique_ptr<EditorProcess> StartService() {
    auto editor = std::make_unique<EditorProcess>(
        HEADLESS_EDITOR, std::vector<std::string>{"--headless", "/LuventoEdit", project.ToRegistryString()},
        std::vector<std::string>{
            "KELC_USER_REG=" + (dir.Path() / "user.reg").string(),
            "KELC_MACHINE_REG=" + (dir.Path() / "machine.reg").string(),
            std::string(CLuventoTestWallClock::kEnvironmentVariable) + "=" + (dir.Path() / "offset").string()},
        dir.Path() / "out.txt", dir.Path() / "err.txt");
    EXPECT_TRUE(editor->Started());
    return editor;
  }
  // Polls the service's output or the simulator (bounded), not timing anything.
  static bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

  TempDir dir;
  SuiteRig suite{SystemClock::Instance()};
  RecordingBoxHost host;
  MosquittoBroker broker;
  BoxSimProcess sim;
  GUID project;
  std::string folder;
};

TEST_F(ScheduleProcess, ASlotFiresAtItsTimeOnTheBox) {
  WriteSchedules(0);  // nothing to catch up at the start
  SetServiceTime("2026-01-05 10:00:00");
  auto service = StartService();
  ASSERT_TRUE(WaitFor([&] { return service->Out().find("Running without windows") != std::string::npos; }))
      << service->Out() << service->Err();
  EXPECT_EQ(Count(LightnessByRoom(sim)), 0u);

  // The clock is set forward to a second before noon: nothing lies between.
  const std::int64_t noon = RealMs() + 1000;
  SetServiceTime("2026-01-05 11:59:59");
  ASSERT_TRUE(WaitFor([&] { return Count(LightnessByRoom(sim)) == kBoxes; }, 10s)) << sim.Output() << service->Out();
  const std::int64_t lateness = RealMs() - noon;
  std::cout << "slot at 12:00 on the box after " << lateness << " ms\n";
  EXPECT_GE(lateness, -15) << "before its time";  // the offset file is read every 10 ms
  // The loop's 50 ms tick bounds it; the bench measures it under load.
  EXPECT_LT(lateness, 1000);
  for (const auto& [room, values] : LightnessByRoom(sim)) EXPECT_EQ(values, std::vector<int>{40}) << room;
  EXPECT_NE(service->Out().find("Luvento: Schedule \"Offices\": Lightness 40 on 3 installations\n"), std::string::npos)
      << service->Out();
  service->Signal(SIGTERM);
  EXPECT_EQ(service->WaitExit(), 0) << service->Err();
}

TEST_F(ScheduleProcess, AKilledServiceRestartedWithinTheWindowSendsWhatHoldsOncePerBox) {
  WriteSchedules(720);
  SetServiceTime("2026-01-05 12:30:00");
  auto service = StartService();
  // The start catches up the noon slot: one request per box.
  ASSERT_TRUE(WaitFor([&] { return Count(LightnessByRoom(sim)) == kBoxes; })) << sim.Output() << service->Out();
  EXPECT_NE(
      service->Out().find("Luvento: Schedule \"Offices\": Lightness 40 on 3 installations (what holds now, caught "
                          "up)"),
      std::string::npos)
      << service->Out();
  service->Signal(SIGKILL);
  service->WaitExit();

  // A power cut of three hours: still within the window.
  SetServiceTime("2026-01-05 15:30:00");
  service = StartService();
  ASSERT_TRUE(WaitFor([&] { return Count(LightnessByRoom(sim)) == 2 * kBoxes; })) << sim.Output() << service->Out();
  ASSERT_TRUE(WaitFor([&] { return service->Out().find("Running without windows") != std::string::npos; }));
  service->Signal(SIGTERM);
  EXPECT_EQ(service->WaitExit(), 0) << service->Err();
  for (const auto& [room, values] : LightnessByRoom(sim)) EXPECT_EQ(values, (std::vector<int>{40, 40})) << room;
  EXPECT_EQ(LightnessByRoom(sim).size(), static_cast<std::size_t>(kBoxes));
}

}  // namespace
