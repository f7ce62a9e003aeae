// The control page in a real browser: Debian's chromium, driven by puppeteer-core
// (control-page.mjs), against the real service, the box simulator and Eclipse Mosquitto.
// This side prepares the project, the users and the machine settings, starts the
// service, runs one browser scenario and checks what the service did.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "BoxSimProcess.h"
#include "DocTestSupport.h"
#include "EditorProcess.h"
#include "MosquittoBroker.h"
#include "RecordingBoxHost.h"
#include "RunProgram.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "app/LuventoGroupsFile.h"
#include "model/LuventoEditPrjXMLReader.h"

namespace {

using namespace testing_support;
using nlohmann::json;

const std::filesystem::path kScripts = BROWSER_TEST_DIR;

class ControlPage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium is not installed";
    ASSERT_TRUE(std::filesystem::exists(kScripts / "node_modules" / "puppeteer-core"))
        << "puppeteer-core is missing: run scripts/install-deps.sh";
    project = suite.CreateProject("Building");
    ASSERT_FALSE(project.IsNull());
    {
      CKelLuventoEditorDoc doc(host, host);
      doc.SetApplication(&suite.app);
      ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
      struct Light {
        const char* name;
        int room;
        double red, green, blue, white, lightness;
      };
      for (const Light& l : {Light{"Foyer", 1, 100, 55, 0, 10, 80}, Light{"Hall", 2, 0, 40, 100, 0, 60}}) {
        CLuventoInstallation& inst = *doc.GetInstallations().AddNew();
        inst.SetName(l.name);
        inst.SetUrl(sim.OpenUrl());
        inst.SetRoom(static_cast<std::uint32_t>(l.room));
        const std::pair<int, double> values[] = {{LuventoTypeRed, l.red},     {LuventoTypeGreen, l.green},
                                                 {LuventoTypeBlue, l.blue},   {LuventoTypeWhite, l.white},
                                                 {LuventoTypeLightness, l.lightness}};
        for (auto [type, value] : values) inst.GetDataPointByType(type)->SetValue(value);
        installations.push_back({{"name", l.name},
                                 {"room", l.room},
                                 {"gid", inst.GetGid().ToString36()},
                                 {"lightness", inst.GetDataPointByType(LuventoTypeLightness)->GetGid().ToString36()}});
      }
      doc.SetConnectAtStart(true);
      doc.CloseDocument();
    }
    webPort = FreeLoopbackPort();
    std::filesystem::create_directories(dir.Path() / "tmp");
    // The sample sequences, so that the page offers them.
    const auto sequences = dir.Path() / "app" / "LuventoEditor" / "Sequences";
    std::filesystem::create_directories(sequences);
    for (const char* sample : {"ColourWheel", "DaylightCycle"})
      std::filesystem::copy_file(std::filesystem::path(SAMPLE_SEQUENCES) / sample, sequences / sample);
  }

  void WriteMachineSettings(const std::string& bindAddress) {
    char port[9], mqtt[9];
    std::snprintf(port, sizeof port, "%08x", static_cast<unsigned>(webPort));
    std::snprintf(mqtt, sizeof mqtt, "%08x", static_cast<unsigned>(broker.Port()));
    dir.Write("machine.reg", "[Software\\Morvanti\\KelC\\KelStation\\Paths]\n\"Data\"=\"" + suite.data.Str() +
                                 "\"\n[Software\\Morvanti\\KelC\\Paths]\n\"Temp\"=\"" + (dir.Path() / "tmp").string() +
                                 "\"\n\"App\"=\"" + (dir.Path() / "app").string() +
                                 "\"\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\MQTT]\n\"Enabled\"=dword:00000001\n"
                                 "\"Host\"=\"127.0.0.1\"\n\"Port\"=dword:" +
                                 mqtt +
                                 "\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\Web]\n\"Enabled\"=dword:00000001\n"
                                 "\"BindAddress\"=\"" +
                                 bindAddress + "\"\n\"Port\"=dword:" + port +
                                 "\n\"HeartbeatSeconds\"=dword:00000001\n");
  }

  // The service, once its page and its gateway are up (bounded).
  void StartService(const std::string& bindAddress = "127.0.0.1") {
    WriteMachineSettings(bindAddress);
    service = std::make_unique<EditorProcess>(HEADLESS_EDITOR, ServiceArguments(), ServiceEnvironment(),
                                              dir.Path() / "out.txt", dir.Path() / "err.txt");
    ASSERT_TRUE(service->Started());
  }
  std::vector<std::string> ServiceArguments() const {
    return {"--headless", "/LuventoEdit", project.ToRegistryString()};
  }
  std::vector<std::string> ServiceEnvironment() const {
    return {"KELC_USER_REG=" + dir.File("user.reg"), "KELC_MACHINE_REG=" + dir.File("machine.reg")};
  }
  bool ServiceSays(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (service->Out().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling the output, not timing
    }
    return true;
  }
  void ServeAndRun(const std::string& scenario, const std::string& screenshot = {}) {
    ASSERT_NO_FATAL_FAILURE(StartService());
    ASSERT_TRUE(ServiceSays("Web: the control page is served at")) << service->Out() << service->Err();
    ASSERT_TRUE(ServiceSays("MQTT: connected to")) << service->Out();
    json rig = {{"url", "http://127.0.0.1:" + std::to_string(webPort) + "/"},
                {"edit", {{"user", "anna"}, {"password", kStationPassword}}},
                {"view", {{"user", "bert"}, {"password", kStationPassword}}},
                {"installations", installations},
                {"mqtt", {{"port", broker.Port()}, {"project", project.ToString36()}}},
                {"simState", sim.BaseUrl() + "state"},
                {"otherOrigin", sim.BaseUrl()},
                {"screenshot", screenshot},
                {"servicePid", service->Pid()},
                {"service",
                 {{"path", HEADLESS_EDITOR},
                  {"args", ServiceArguments()},
                  {"env", json::object()},
                  {"out", dir.File("restarted")}}}};
    for (const std::string& variable : ServiceEnvironment()) {
      const auto equals = variable.find('=');
      rig["service"]["env"][variable.substr(0, equals)] = variable.substr(equals + 1);
    }
    rig.update(extraRig);
    run = RunProgram("/usr/bin/node", {(kScripts / "control-page.mjs").string(), scenario},
                     {{"CONTROL_PAGE", rig.dump()}});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err << "\nservice:\n" << service->Out();
  }
  // Stops the service (it saves the project) and reads the project file as the editor would.
  double SavedLightness(int installation) {
    service->Signal(SIGTERM);
    EXPECT_EQ(service->WaitExit(), 0) << service->Out();
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    EXPECT_EQ(doc.OpenProjectAtStart(project), S_OK);
    const double value = doc.GetInstallations().GetAt(installation)->GetDataPointByType(LuventoTypeLightness)->GetValue();
    doc.CloseDocument();
    return value;
  }

  TempDir dir;
  SuiteRig suite{SystemClock::Instance(), true};
  RecordingBoxHost host;
  MosquittoBroker broker;
  BoxSimProcess sim{""};
  GUID project;
  json installations = json::array();
  int webPort = 0;
  std::unique_ptr<EditorProcess> service;
  ProgramResult run;
  json extraRig = json::object();  // what one scenario needs besides
};

TEST_F(ControlPage, AnOperatorSeesTheProjectMovesALightAndFollowsMqtt) {
  ASSERT_NO_FATAL_FAILURE(ServeAndRun("operate", CONTROL_PAGE_SCREENSHOT));
  EXPECT_NE(service->Out().find("Web: \"anna\" writes 30 to Foyer / "), std::string::npos) << service->Out();
  // The write went the station's way: the document's data point holds it and saves it.
  EXPECT_EQ(SavedLightness(0), 30);
}

TEST_F(ControlPage, AnOperatorTurnsASelectionOffAndPicksAColour) {
  ASSERT_NO_FATAL_FAILURE(ServeAndRun("selection"));
  EXPECT_NE(service->Out().find("Web: \"anna\" writes 0 to Hall / "), std::string::npos) << service->Out();
  EXPECT_EQ(SavedLightness(1), 0);
}

TEST_F(ControlPage, APageBackOnLineShowsWhatChangedMeanwhile) { ServeAndRun("returns"); }

TEST_F(ControlPage, AWriteThatDoesNotGetThroughIsSaidAndTheSliderGoesBack) { ServeAndRun("refused"); }

TEST_F(ControlPage, AStalledStreamIsSeenWithinTwoHeartbeatsAndMended) { ServeAndRun("stalled"); }

TEST_F(ControlPage, APageStaysLoggedInAcrossARestartOfTheService) {
  ServeAndRun("restart");
  EXPECT_NE(ReadFile(dir.File("restarted.out")).find("Web: the control page is served at"), std::string::npos)
      << ReadFile(dir.File("restarted.out")) << ReadFile(dir.File("restarted.err"));
}

TEST_F(ControlPage, WithTheBoxesNotConnectedEveryCardSaysSoAndAWriteIsKeptNotSent) {
  {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
    doc.SetConnectAtStart(false);
    doc.CloseDocument();
  }
  ServeAndRun("unconnected");
}

TEST_F(ControlPage, TheSwitchTurnsALightOffAndBackOnAtItsLevel) {
  ASSERT_NO_FATAL_FAILURE(ServeAndRun("switches"));
  EXPECT_NE(service->Out().find("Web: \"anna\" writes 0 to Foyer / "), std::string::npos) << service->Out();
  EXPECT_NE(service->Out().find("Web: \"anna\" writes 80 to Foyer / "), std::string::npos) << service->Out();
}

TEST_F(ControlPage, WhatPlaysIsShownUntilItIsStopped) { ServeAndRun("plays"); }

TEST_F(ControlPage, OnAPhoneThePageReadsAndReflowsInLightAndDarkAndEveryTargetFitsAFinger) { ServeAndRun("phone"); }

TEST_F(ControlPage, ThePageInstallsAndKeepsOnlyItsOwnFilesALoadAfterTheSessionShowsTheLogIn) {
  ServeAndRun("installable");
}

// A building of a thousand lights on eight rooms of one box: each has its card, and a tap
// on the last reaches the box (the times are printed; the goals are in bench/).
TEST_F(ControlPage, AThousandInstallationsEachHaveACardAndATapReachesTheBox) {
  {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
    for (int i = static_cast<int>(installations.size()); i < 1000; ++i) {
      CLuventoInstallation& inst = *doc.GetInstallations().AddNew();
      inst.SetName("Light " + std::to_string(i));
      inst.SetUrl(sim.OpenUrl());
      const int room = i % 8;
      inst.SetRoom(static_cast<std::uint32_t>(room));
      inst.GetDataPointByType(LuventoTypeLightness)->SetValue(80);
      installations.push_back({{"name", inst.GetName()},
                               {"room", room},
                               {"gid", inst.GetGid().ToString36()},
                               {"lightness", inst.GetDataPointByType(LuventoTypeLightness)->GetGid().ToString36()}});
    }
    doc.CloseDocument();
  }
  ServeAndRun("building");
  // The times and the page's memory, for the record (not checked here).
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("measured: ")) std::printf("%s\n", line.c_str());
}

TEST_F(ControlPage, AViewerSeesDisabledControlsAndAForgedWriteIsRefused) {
  ASSERT_NO_FATAL_FAILURE(ServeAndRun("view"));
  EXPECT_NE(service->Out().find("Web: \"bert\" may not edit; the write was refused"), std::string::npos);
  EXPECT_EQ(service->Out().find(" writes "), std::string::npos);
}

TEST_F(ControlPage, AGroupCardActsOnEveryMemberAndFollowsOneChangedAlone) {
  std::string folder;
  std::vector<GUID> members;
  {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
    folder = doc.GetProjectModel()->GetFolder();
    for (int i = 0; i < doc.GetInstallations().GetCount(); ++i)
      members.push_back(doc.GetInstallations().GetAt(i)->GetGid());
    doc.CloseDocument();
  }
  CLuventoGroupBook book;
  ASSERT_EQ(book.Groups().Add({"Ground floor", members, {}}), "");
  ASSERT_EQ(book.Scenes().Store(
                {"Evening",
                 "Ground floor",
                 0,
                 {{members[0], {{LuventoTypeLightness, 20}}, ""}, {members[1], {{LuventoTypeLightness, 40}}, ""}}}),
            "");
  ASSERT_EQ(CLuventoGroupsFile(folder).Write(book), "");
  extraRig["group"] = {{"gid", book.Groups().Find("Ground floor")->gid.ToString36()}, {"name", "Ground floor"}};
  ASSERT_NO_FATAL_FAILURE(ServeAndRun("groups"));
  const std::string out = service->Out();
  EXPECT_NE(out.find("Web: \"anna\" asks the group Ground floor for lightness 100"), std::string::npos) << out;
  EXPECT_NE(out.find("Luvento: Group \"Ground floor\": lightness 100 on 2 installations"), std::string::npos) << out;
  EXPECT_NE(out.find("Luvento: Scene \"Evening\" on Ground floor: 2 installations"), std::string::npos) << out;
  EXPECT_NE(out.find("Web: \"bert\" may not edit; the group command was refused"), std::string::npos) << out;
  EXPECT_NE(out.find("Web: \"anna\" changes the groups (members): refused, the group"), std::string::npos) << out;
  // What the page made and deleted is gone from the groups' file too.
  std::vector<std::string> problems;
  const CLuventoGroupBook saved = CLuventoGroupsFile(folder).Read("20261214-000000", problems);
  EXPECT_EQ(saved.Groups().All().size(), 1u);
  EXPECT_TRUE(problems.empty());
}

TEST_F(ControlPage, WrongPasswordsAreRefusedAndTheTenthWaits) {
  ASSERT_NO_FATAL_FAILURE(ServeAndRun("guess"));
  EXPECT_NE(service->Out().find("failed log-in as \"anna\" from 127.0.0.1 (9 in a row)"), std::string::npos);
  EXPECT_EQ(service->Out().find("wrong-"), std::string::npos) << "no password in the output";
}

TEST_F(ControlPage, ARequestFromAnotherOriginIsRefused) {
  ASSERT_NO_FATAL_FAILURE(ServeAndRun("foreign"));
  EXPECT_TRUE(ServiceSays("Web: a change from another origin (\"" + sim.BaseUrl().substr(0, sim.BaseUrl().size() - 1)))
      << service->Out();
}

TEST_F(ControlPage, PlainHttpAwayFromLoopbackIsRefusedAtStart) {
  ASSERT_NO_FATAL_FAILURE(StartService("0.0.0.0"));
  EXPECT_TRUE(ServiceSays("Web: the control page is not served: the page is not served over plain HTTP on 0.0.0.0"))
      << service->Out();
}

}  // namespace
