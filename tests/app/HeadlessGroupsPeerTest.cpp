// Groups and scenes in the editor run as a service: the real "KelLuventoEditor --headless"
// process, a real Mosquitto broker and the test's loopback boxes. A group's command through
// the broker reaches every member's box while a dead one is one red line; a scene glides on
// every box and is still there after a restart.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "DocTestSupport.h"
#include "EditorProcess.h"
#include "LoopbackBoxServer.h"
#include "MosquittoBroker.h"
#include "MqttTestClient.h"
#include "RecordingBoxHost.h"
#include "app/LuventoGroupsFile.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using nlohmann::json;

// The values of a parameter one box (/box/N) was sent, in order.
std::vector<int> Sent(const LoopbackBoxServer& boxes, int box, const std::string& parameter) {
  const std::regex value("^/box/" + std::to_string(box) + "\\?.*[?&]" + parameter + "=(\\d+)");
  std::vector<int> values;
  for (const std::string& target : boxes.Targets())
    if (std::smatch m; std::regex_search(target, m, value)) values.push_back(std::stoi(m[1]));
  return values;
}

class HeadlessGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    project = suite.CreateProject("Foyer");
    ASSERT_FALSE(project.IsNull());
    {
      // Nothing listens on a port the test just had and closed.
      auto gone = LoopbackBoxServer::Holding();
      deadUrl = gone.Url();
    }
    CLuventoGroupBook book;
    {
      CKelLuventoEditorDoc doc(host, host);
      doc.SetApplication(&suite.app);
      ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
      std::vector<GUID> members;
      for (const auto& [name, url] :
           {std::pair<std::string, std::string>{"Desk", boxes.Url(1)}, {"Bar", boxes.Url(2)}, {"Cellar", deadUrl}}) {
        CLuventoInstallation& inst = *doc.GetInstallations().AddNew();
        inst.SetName(name);
        inst.SetUrl(url);
        members.push_back(inst.GetGid());
      }
      doc.SetConnectAtStart(true);
      folder = doc.GetProjectModel()->GetFolder();
      ASSERT_EQ(book.Groups().Add({"Foyer", members, {}}), "");
      ASSERT_EQ(book.Scenes().Store(
                    {"Evening",
                     "Foyer",
                     1000,
                     {{members[0], {{LuventoTypeLightness, 60}}, ""}, {members[1], {{LuventoTypeLightness, 30}}, ""}}}),
                "");
      doc.CloseDocument();
    }
    ASSERT_EQ(CLuventoGroupsFile(folder).Write(book), "");
    group = book.Groups().Find("Foyer")->gid;
    base = "luvento/" + project.ToString36() + "/groups/" + group.ToString36();
    std::filesystem::create_directories(dir.Path() / "tmp");
    std::filesystem::create_directories(dir.Path() / "app" / "LuventoEditor" / "Sequences");
    char port[9];
    std::snprintf(port, sizeof port, "%08x", static_cast<unsigned>(broker.Port()));
    dir.Write("machine.reg", "[Software\\Morvanti\\KelC\\KelStation\\Paths]\n\"Data\"=\"" + suite.data.Str() +
                                 "\"\n[Software\\Morvanti\\KelC\\Paths]\n\"Temp\"=\"" + (dir.Path() / "tmp").string() +
                                 "\"\n\"App\"=\"" + (dir.Path() / "app").string() +
                                 "\"\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\MQTT]\n\"Enabled\"=dword:00000001\n"
                                 "\"Host\"=\"127.0.0.1\"\n\"HomeAssistantDiscovery\"=dword:00000001\n\"Port\"=dword:" +
                                 port + "\n");
  }

  // The service, its standard output marked as the journal's so that red lines say so ("<3>").
  std::unique_ptr<EditorProcess> StartService(const std::string& outName) {
    const std::filesystem::path out = dir.Path() / outName;
    std::ofstream(out).close();
    struct stat st {};
    stat(out.c_str(), &st);
    const std::string journal = std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                                std::to_string(static_cast<unsigned long long>(st.st_ino));
    auto editor = std::make_unique<EditorProcess>(
        HEADLESS_EDITOR, std::vector<std::string>{"--headless", "/LuventoEdit", project.ToRegistryString()},
        std::vector<std::string>{"KELC_USER_REG=" + (dir.Path() / "user.reg").string(),
                                 "KELC_MACHINE_REG=" + (dir.Path() / "machine.reg").string(),
                                 "JOURNAL_STREAM=" + journal},
        out, dir.Path() / "err.txt");
    return editor;
  }
  // A command before the gateway subscribed is not kept by the broker: it is sent again
  // until `done` (bounded); a group's command asks for a state, so a second one changes nothing.
  bool Command(const std::string& payload, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      RunTool({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(broker.Port()), "-q", "1", "-t",
               base + "/light/set", "-m", payload});
      const auto wait = std::chrono::steady_clock::now() + 1s;
      while (std::chrono::steady_clock::now() < wait) {
        if (done()) return true;
        boxes.WaitForRequests(boxes.Requests() + 1, 50ms);
      }
    }
    return done();
  }
  static bool Ends(const std::vector<int>& sent, int value) { return !sent.empty() && sent.back() == value; }

  TempDir dir;
  SuiteRig suite{SystemClock::Instance()};
  RecordingBoxHost host;
  MosquittoBroker broker;
  LoopbackBoxServer boxes = LoopbackBoxServer::AnsweringAfter(0ms);
  GUID project;
  GUID group;
  std::string folder;
  std::string deadUrl;
  std::string base;
};

TEST_F(HeadlessGroups, AGroupCommandReachesEveryLiveBoxAndASceneSurvivesARestart) {
  MqttTestClient ha(broker.Port(), "home-assistant");
  ASSERT_TRUE(ha.WaitConnected());
  ha.Subscribe(base + "/light/state");
  ASSERT_TRUE(ha.WaitSubscribed());
  auto editor = StartService("out1.txt");
  ASSERT_TRUE(editor->Started());

  ASSERT_TRUE(Command(R"({"state":"ON","brightness":40})",
                      [&] { return Ends(Sent(boxes, 1, "Lightness"), 40) && Ends(Sent(boxes, 2, "Lightness"), 40); }))
      << editor->Out() << editor->Err();
  // The dead member: its own red line; the group's line counts it among the three.
  ASSERT_TRUE(ha.WaitFor([](const auto& messages) {
    for (const auto& m : messages)
      if (json::parse(m.payload, nullptr, false).value("brightness", -1) == 40) return true;
    return false;
  })) << editor->Out();
  const std::string out = editor->Out();
  EXPECT_NE(out.find("<6>Luvento: Group \"Foyer\": lightness 40 on 3 installations"), std::string::npos) << out;
  EXPECT_NE(out.find("<3>Luvento: [" + deadUrl), std::string::npos) << out;

  // The scene glides on each box to its own target.
  ASSERT_TRUE(Command(R"({"effect":"Evening"})", [&] {
    return Ends(Sent(boxes, 1, "Lightness"), 60) && Ends(Sent(boxes, 2, "Lightness"), 30);
  })) << editor->Out();
  std::vector<int> desk = Sent(boxes, 1, "Lightness");
  desk.erase(desk.begin(), std::find(desk.begin(), desk.end(), 40));
  EXPECT_GT(desk.size(), 3u) << "the way from 40 to 60 over a second";
  EXPECT_TRUE(std::is_sorted(desk.begin(), desk.end()));
  EXPECT_NE(editor->Out().find("Scene \"Evening\" on Foyer: 2 installations, fade 1 s"), std::string::npos);

  editor->Signal(SIGTERM);
  ASSERT_EQ(editor->WaitExit(), std::optional<int>(0)) << editor->Out() << editor->Err();

  // After a restart the scene is still the group's.
  auto again = StartService("out2.txt");
  ASSERT_TRUE(again->Started());
  ASSERT_TRUE(Command(R"({"state":"OFF"})", [&] {
    return Ends(Sent(boxes, 1, "Lightness"), 0) && Ends(Sent(boxes, 2, "Lightness"), 0);
  })) << again->Out();
  ASSERT_TRUE(Command(R"({"effect":"Evening"})", [&] {
    return Ends(Sent(boxes, 1, "Lightness"), 60) && Ends(Sent(boxes, 2, "Lightness"), 30);
  })) << again->Out();
  again->Signal(SIGTERM);
  EXPECT_EQ(again->WaitExit(), std::optional<int>(0)) << again->Out() << again->Err();
}

}  // namespace
