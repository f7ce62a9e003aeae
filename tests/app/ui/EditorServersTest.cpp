// The windowed editor serves its project as the service does: with the machine settings
// on, it runs the MQTT gateway and the control page, its status bar says so, and a value
// written through a real Eclipse Mosquitto broker reaches the document the grid shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <nlohmann/json.hpp>
#include <optional>

#include "MosquittoBroker.h"
#include "MqttTestClient.h"
#include "ServerProcess.h"
#include "StoredProject.h"
#include "TempDir.h"
#include "WebTestClient.h"
#include "app/ui/KelLuventoEditor.h"
#include "model/LuventoEditPrjXMLDocument.h"
#include "model/LuventoEditPrjXMLRecord.h"
#include "model/LuventoEditPrjXMLWriter.h"
#include "platform/ClassRegistry.h"
#include "platform/RegistryHive.h"
#include "station/LuventoPackets.h"
#include "suite/IKelALuventoProjectInfo.h"
#include "suite/IKelALuventoProjectProcess.h"
#include "suite/IKelALuventoProjects.h"
#include "suite/KelAPacketCarrier.h"
#include "suite/KelAPacketList.h"
#include "suite/KelLuventoProjectChannel.h"
#include "suite/KelStationUserDb.h"
#include "suite/KelSuite.h"
#include "suite/SuiteIds.h"
#include "ui/shell/MainFrame.h"

namespace {

using namespace testing_support;

std::string Hex(int n) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(n));
  return text;
}

// Runs the window's loop until the condition holds; false after 20 s.
bool LoopUntil(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 20000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void WriteMachineSettings(const TempDir& dir, int brokerPort, int webPort) {
  std::filesystem::create_directories(dir.Path() / "data");
  std::filesystem::create_directories(dir.Path() / "tmp");
  dir.Write("machine.reg", "[Software\\Morvanti\\KelC\\KelStation\\Paths]\n\"Data\"=\"" +
                               (dir.Path() / "data").string() + "\"\n[Software\\Morvanti\\KelC\\Paths]\n\"Temp\"=\"" +
                               (dir.Path() / "tmp").string() +
                               "\"\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\MQTT]\n\"Enabled\"=dword:00000001\n"
                               "\"HomeAssistantDiscovery\"=dword:00000001\n"
                               "\"Host\"=\"127.0.0.1\"\n\"Port\"=dword:" +
                               Hex(brokerPort) +
                               "\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\Web]\n\"Enabled\"=dword:00000001\n"
                               "\"Port\"=dword:" +
                               Hex(webPort) + "\n");
}

// A project in the store with `count` installations, as the organizer and the grid make it.
GUID WriteProject(const TempDir& dir, int count) {
  const GUID project = testing_support::CreateStoredProject(dir.Path() / "data", "Office");
  if (project == GUID_NULL) return project;
  CLuventoEditPrjXMLPlainDocument file;
  for (int i = 0; i < count; ++i) file.GetInstallationMgr().AddNew()->SetUrl("http://127.0.0.1:9/box");
  auto record = MakeCom<CLuventoEditPrjXMLRecord>(CLuventoEditPrjXMLRecord::Fields{});
  CLuventoEditPrjXMLWriter().Write(
      &file, record.Get(), (dir.Path() / "data" / "Projects" / project.ToString36() / "KelLuventoData.xml").string());
  return project;
}

// The windowed editor on the project, as "/UserEdit {project}" starts it.
struct WindowedEditor {
  WindowedEditor(const TempDir& dir, const GUID& project)
      : user(dir.Path() / "user.reg", false),
        machine(dir.Path() / "machine.reg", true),
        args{"KelLuventoEditor", "/UserEdit", project.ToRegistryString()} {
    for (auto& a : args) argv.push_back(a.data());
    argc = static_cast<int>(argv.size());
    app = std::make_unique<CKelLuventoEditor>(argc, argv.data());
  }
  ~WindowedEditor() {
    if (started) app->ExitInstance();
  }
  bool Start() { return started = app->InitInstance(user, machine); }
  RegistryHive user;
  RegistryHive machine;
  std::vector<std::string> args;
  std::vector<char*> argv;
  int argc = 0;
  std::unique_ptr<CKelLuventoEditor> app;
  bool started = false;
};

TEST(EditorServers, TheWindowedEditorRunsTheGatewayAndThePage) {
  TempDir dir;
  MosquittoBroker broker;
  const int webPort = FreeLoopbackPort();
  WriteMachineSettings(dir, broker.Port(), webPort);
  const GUID project = WriteProject(dir, 1);
  ASSERT_NE(project, GUID_NULL);
  WindowedEditor editor(dir, project);
  CKelLuventoEditor& app = *editor.app;
  ASSERT_TRUE(editor.Start());
  CMainFrame& frame = *app.MainFrame();
  ASSERT_TRUE(LoopUntil([&] { return frame.ServersStatus().startsWith("MQTT: connected  Page: http://127.0.0.1:"); }))
      << frame.ServersStatus().toStdString();

  CLuventoDataPoint& point = *app.Core().Document().GetInstallations().GetAt(0)->GetDataPointByType(LuventoTypeLightness);
  const std::string topic = "luvento/" + project.ToString36() + "/" + point.GetGid().ToString36() + "/set";
  // The gateway may not have subscribed yet at its first connection report: ask again, bounded.
  QElapsedTimer resend;
  resend.start();
  RunTool({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(broker.Port()), "-q", "1", "-t", topic, "-m", "37"});
  EXPECT_TRUE(LoopUntil([&] {
    if (resend.elapsed() > 1000) {
      resend.restart();
      RunTool({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(broker.Port()), "-q", "1", "-t", topic, "-m",
               "37"});
    }
    return point.GetValue() == 37;
  })) << point.GetValue();
}

// Home Assistant follows the installations the editor adds, renames and deletes while it
// runs; and after its share of the program's reports overflowed, it gets the whole state
// again, so that a value whose report was given up is not stale for good.
TEST(EditorServers, HomeAssistantAndThePageFollowTheInstallationsAndCatchUpAfterALoss) {
  TempDir dir;
  MosquittoBroker broker;
  const int webPort = FreeLoopbackPort();
  WriteMachineSettings(dir, broker.Port(), webPort);
  ASSERT_EQ(
      CKelStationUserDb(dir.Path() / "data" / "Station" / "users").Add("anna", "anna-secret", {suite::RIGHT_Edit}),
      S_OK);
  const GUID project = WriteProject(dir, 2);
  ASSERT_NE(project, GUID_NULL);
  WindowedEditor editor(dir, project);
  CKelLuventoEditor& app = *editor.app;
  ASSERT_TRUE(editor.Start());
  ASSERT_TRUE(LoopUntil([&] { return app.MainFrame()->ServersStatus().startsWith("MQTT: connected"); }));

  MqttTestClient ha(broker.Port(), "home-assistant");
  ASSERT_TRUE(ha.WaitConnected());
  ha.Subscribe("homeassistant/#");
  ha.Subscribe("luvento/#");
  ASSERT_TRUE(ha.WaitSubscribed());
  // The newest retained or live message on a topic, as Home Assistant keeps it.
  auto latest = [&](const std::string& topic) -> std::optional<std::string> {
    std::optional<std::string> found;
    for (const MqttTestClient::Message& m : ha.Messages())
      if (m.topic == topic) found = m.payload;
    return found;
  };
  auto config = [&](const GUID& gid) { return "homeassistant/light/luvento_" + gid.ToString36() + "/config"; };
  auto deviceName = [&](const GUID& gid) -> std::string {
    auto payload = latest(config(gid));
    if (!payload || payload->empty()) return {};
    return nlohmann::json::parse(*payload, nullptr, false).value("device", nlohmann::json::object()).value("name", "");
  };

  CKelLuventoEditorDoc& doc = app.Core().Document();
  CLuventoInstallation& first = *doc.GetInstallations().GetAt(0);
  const GUID second = doc.GetInstallations().GetAt(1)->GetGid();
  CLuventoInstallation& added = *doc.GetInstallations().AddNew();
  added.SetName("Stair");
  EXPECT_TRUE(LoopUntil([&] { return deviceName(added.GetGid()) == "Stair"; })) << "an added installation is announced";
  first.SetName("Foyer");
  doc.NoteInstallationsEdited();
  EXPECT_TRUE(LoopUntil([&] { return deviceName(first.GetGid()) == "Foyer"; })) << "a renamed one is announced again";
  doc.GetInstallations().Remove(second);
  EXPECT_TRUE(LoopUntil([&] { return latest(config(second)) == std::string(); })) << "a deleted one is removed";

  // A burst far beyond the gateway's share: the foyer's last report is among the oldest.
  CLuventoDataPoint& foyer = *first.GetDataPointByType(LuventoTypeLightness);
  CLuventoDataPoint& stair = *added.GetDataPointByType(LuventoTypeLightness);
  // Sent as the program sends its reports, in one hand-over, so that the share overflows
  // whatever the gateway's pace.
  auto list = MakeCom<CKelAPacketList>();
  auto report = [&](CLuventoDataPoint& point, double value) {
    point.SetValue(value);
    const FileTime now = SystemClock::Instance().Now();
    list->Add(luvento_packets::MakeValuePacket(
                  {project, now, point.GetGid(), 1, suite::kNotConnected, suite::kStatusValue, now, Variant(value)})
                  .Get());
  };
  report(foyer, 42);
  for (int i = 1; i <= 2 * static_cast<int>(CKelLuventoProjectChannel::kMaxInbox); ++i) report(stair, i % 100);
  auto carrier = MakeCom<CKelAPacketCarrier>();
  carrier->PutList(list.Get());
  ASSERT_EQ(CKelLuventoProjectChannel::For(project)->SendToVisualisation(carrier.Get()), S_OK);
  const std::string foyerState = "luvento/" + project.ToString36() + "/" + foyer.GetGid().ToString36() + "/state";
  EXPECT_TRUE(LoopUntil([&] {
    auto state = latest(foyerState);
    return state && nlohmann::json::parse(*state, nullptr, false).value("value", 0.0) == 42;
  })) << "the foyer's value reached Home Assistant, given up or not";

  // The page too: what a page that (re)connects is given holds the foyer's value and the
  // installations as they are now.
  const std::string origin = "http://127.0.0.1:" + std::to_string(webPort);
  const std::string cookie =
      Web({"POST", origin + "/api/login", R"({"user":"anna","password":"anna-secret"})", origin}).SessionCookie();
  ASSERT_FALSE(cookie.empty());
  auto pageLightness = [&](const GUID& installation) -> std::optional<double> {
    const nlohmann::json project =
        nlohmann::json::parse(Web({"GET", origin + "/api/project", "", "", cookie}).body, nullptr, false);
    for (const auto& inst : project.value("installations", nlohmann::json::array()))
      if (inst.value("gid", "") == installation.ToString36())
        for (const auto& point : inst.value("dataPoints", nlohmann::json::array()))
          if (point.value("type", 0) == LuventoTypeLightness) return point.value("value", -1.0);
    return std::nullopt;
  };
  EXPECT_TRUE(LoopUntil([&] { return pageLightness(first.GetGid()) == std::optional<double>(42); }))
      << "the foyer's value reached the page, given up or not";
  EXPECT_TRUE(pageLightness(added.GetGid()).has_value()) << "the added installation is on the page";
  EXPECT_FALSE(pageLightness(second).has_value()) << "the deleted one is not";
}

}  // namespace
