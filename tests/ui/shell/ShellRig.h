#pragma once
// The main window's surroundings for tests: the embedded suite on a private data folder
// (optionally with a user database, so that nobody is logged in at first), the
// application model coupled to its station, a main document, a user settings store and
// the frame itself, with the timer stopped so that the test drives its ticks.
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>

#include <memory>
#include <string>

#include "DocTestSupport.h"
#include "RecordingBoxHost.h"
#include "TempDir.h"
#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoEditAppModel.h"
#include "platform/RegistryHive.h"
#include "station/KelUtilAuthPort.h"
#include "support/RegistryAccess.h"
#include "ui/shell/MainFrame.h"

namespace shell_test {

// The document's questions answered by the test; the tree's part by the frame.
class FrameUi : public testing_support::RecordingUi {
 public:
  GUID GetSelectedInstallation() const override { return frame ? frame->GetSelectedInstallation() : GUID_NULL; }
  void RedrawGroupTree() override {
    ++treeRedraws;
    if (frame) frame->RedrawGroupTree();
  }
  void SelectInstallation(const GUID& installation) override {
    if (frame) frame->SelectInstallation(installation);
  }
  CMainFrame* frame = nullptr;
};

struct RigOptions {
  // The station's user database (testing_support::SuiteRig): nobody logged in at first.
  bool withUsers = false;
  bool openProject = true;
};

class ShellRig {
 public:
  static constexpr const char* kPassword = testing_support::kStationPassword;

  explicit ShellRig(RigOptions options = {}) : suite(clock, options.withUsers) {
    doc.SetApplication(&app);
    doc.SetSettings(&settings);
    doc.SetUserInterface(&ui);
    app.SetDocument(&doc);
    hive = std::make_unique<RegistryHive>(data.Path() / "user.reg", false);
    userStore.SetRoot(*hive);
    userStore.SetPath("Morvanti", "KelC", std::string("KelLuventoEditor"));
    if (options.openProject) {
      project = suite.CreateProject("Office");
      port = std::make_unique<CKelVisualisationPort>(project, clock);
      opened = doc.OpenProjectAtStart(project);
    }
  }
  ~ShellRig() {
    frame.reset();
    doc.CloseDocument();
    app.SetDocument(nullptr);
  }
  ShellRig(const ShellRig&) = delete;
  ShellRig& operator=(const ShellRig&) = delete;

  CKelUtilAuthPort* Port() { return app.GetStationUser() ? &app.GetStationUser()->GetLoginPort() : nullptr; }

  // A frame as the application makes it, its timer stopped.
  CMainFrame& MakeFrame() {
    frame.reset();
    ui.frame = nullptr;
    frame = std::make_unique<CMainFrame>(doc, app, userStore, Port(), nullptr);
    frame->StartTimer(0);
    ui.frame = frame.get();
    return *frame;
  }

  // An installation made through the frame's command, as the user makes one.
  GUID CreateInstallation(const std::string& name) {
    ui.installationInput = {};
    ui.installationInput.name = name;
    ui.installationInput.url = "http://127.0.0.1:9/luvento";
    const int before = doc.GetInstallations().GetCount();
    if (!frame || !frame->ExecuteCommand(33014) || doc.GetInstallations().GetCount() != before + 1) return GUID_NULL;
    return doc.GetInstallations().GetAt(before)->GetGid();
  }

  // Ticks the frame, letting the event loop and the station's thread run, until the
  // condition holds or five seconds passed.
  template <class Condition>
  bool TickUntil(Condition condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
      if (timer.elapsed() > 5000) return false;
      if (frame) frame->Tick();
      QCoreApplication::processEvents();
      QTest::qWait(5);
    }
    return true;
  }

  // Logs the user in at the station and waits until the frame heard of it.
  bool LoginAndWait(const std::string& name) {
    if (!Port() || Port()->Login(name, kPassword) != S_OK) return false;
    return TickUntil([&] { return frame && frame->GetLoggedInUser() == name; });
  }
  bool LogoutAndWait() {
    if (!Port() || Port()->Logout() != S_OK) return false;
    return TickUntil([&] { return frame && frame->GetLoggedInUser().empty(); });
  }

  ManualClock clock;
  // Made before the document, which makes its packet queue from the suite's classes.
  testing_support::SuiteRig suite;
  CLuventoEditAppModel& app = suite.app;
  testing_support::TempDir& data = suite.data;
  testing_support::RecordingBoxHost host;
  CLuventoDocSettingsValues settings;
  FrameUi ui;
  CKelLuventoEditorDoc doc{host, host, clock};
  std::unique_ptr<RegistryHive> hive;
  CRegistryAccess userStore{false};
  GUID project;
  HRESULT opened = E_FAIL;
  // The visualisation's side of the project.
  std::unique_ptr<CKelVisualisationPort> port;
  std::unique_ptr<CMainFrame> frame;
};

// Ids of the actions of a menu, separators as 0.
inline QList<unsigned> MenuIds(QMenu* menu) {
  QList<unsigned> ids;
  for (QAction* action : menu->actions()) ids.append(action->isSeparator() ? 0u : action->data().toUInt());
  return ids;
}

}  // namespace shell_test
