// The windowed editor serves its project as the service does: with the machine settings
// on, it runs the MQTT gateway and the control page, its status bar says so, and a value
// written through a real Eclipse Mosquitto broker reaches the document the grid shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "MosquittoBroker.h"
#include "ServerProcess.h"
#include "StoredProject.h"
#include "TempDir.h"
#include "app/ui/KelLuventoEditor.h"
#include "model/LuventoEditPrjXMLDocument.h"
#include "model/LuventoEditPrjXMLRecord.h"
#include "model/LuventoEditPrjXMLWriter.h"
#include "platform/ClassRegistry.h"
#include "platform/RegistryHive.h"
#include "suite/IKelALuventoProjectInfo.h"
#include "suite/IKelALuventoProjectProcess.h"
#include "suite/IKelALuventoProjects.h"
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

TEST(EditorServers, TheWindowedEditorRunsTheGatewayAndThePage) {
  TempDir dir;
  MosquittoBroker broker;
  const int webPort = FreeLoopbackPort();
  std::filesystem::create_directories(dir.Path() / "data");
  std::filesystem::create_directories(dir.Path() / "tmp");
  dir.Write("machine.reg", "[Software\\Morvanti\\KelC\\KelStation\\Paths]\n\"Data\"=\"" + (dir.Path() / "data").string() +
                               "\"\n[Software\\Morvanti\\KelC\\Paths]\n\"Temp\"=\"" + (dir.Path() / "tmp").string() +
                               "\"\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\MQTT]\n\"Enabled\"=dword:00000001\n"
                               "\"Host\"=\"127.0.0.1\"\n\"Port\"=dword:" + Hex(broker.Port()) +
                               "\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\Web]\n\"Enabled\"=dword:00000001\n"
                               "\"Port\"=dword:" + Hex(webPort) + "\n");
  // A project in the store with one installation, as the organizer and the grid make it.
  GUID project, lightness;
  {
    project = testing_support::CreateStoredProject(dir.Path() / "data", "Office");
    ASSERT_NE(project, GUID_NULL);
    CLuventoEditPrjXMLPlainDocument file;
    CLuventoInstallation& inst = *file.GetInstallationMgr().AddNew();
    inst.SetUrl("http://127.0.0.1:9/box");
    lightness = inst.GetDataPointByType(LuventoTypeLightness)->GetGid();
    auto record = MakeCom<CLuventoEditPrjXMLRecord>(CLuventoEditPrjXMLRecord::Fields{});
    CLuventoEditPrjXMLWriter().Write(
        &file, record.Get(), (dir.Path() / "data" / "Projects" / project.ToString36() / "KelLuventoData.xml").string());
  }

  RegistryHive user{dir.Path() / "user.reg", false};
  RegistryHive machine{dir.Path() / "machine.reg", true};
  std::string braced = project.ToRegistryString();
  std::vector<std::string> args = {"KelLuventoEditor", "/UserEdit", braced};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  int argc = static_cast<int>(argv.size());
  CKelLuventoEditor app(argc, argv.data());
  ASSERT_TRUE(app.InitInstance(user, machine));
  CMainFrame& frame = *app.MainFrame();
  ASSERT_TRUE(LoopUntil([&] { return frame.ServersStatus().startsWith("MQTT: connected  Page: http://127.0.0.1:"); }))
      << frame.ServersStatus().toStdString();

  CLuventoDataPoint& point = *app.Core().Document().GetInstallations().GetAt(0)->GetDataPointByType(LuventoTypeLightness);
  const std::string topic = "luvento/" + project.ToString36() + "/" + lightness.ToString36() + "/set";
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
  app.ExitInstance();
}

}  // namespace
