// The editor's start in each mode of its command line, with real windows on the offscreen
// platform, the embedded suite on a private data folder and hives of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "ReadFile.h"
#include "StoredProject.h"
#include "TempDir.h"
#include "app/CommandIds.h"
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
#include "ui/shell/GroupTreeNode.h"
#include "ui/shell/GroupTreeView.h"
#include "ui/shell/MainFrame.h"

namespace {

using testing_support::TempDir;

class EditorModes : public ::testing::Test {
 protected:
  EditorModes() {
    std::filesystem::create_directories(dir.Path() / "data");
    std::filesystem::create_directories(dir.Path() / "tmp");
    dir.Write("machine.reg", "[Software\\Morvanti\\KelC\\KelStation\\Paths]\n\"Data\"=\"" +
                                 (dir.Path() / "data").string() + "\"\n[Software\\Morvanti\\KelC\\Paths]\n\"Temp\"=\"" +
                                 (dir.Path() / "tmp").string() + "\"\n");
    project = CreateProject("Office");
    // One installation, so that connecting has something to connect (nothing is sent).
    CLuventoEditPrjXMLPlainDocument file;
    file.GetInstallationMgr().AddNew()->SetUrl("http://127.0.0.1:9/box");
    auto record = MakeCom<CLuventoEditPrjXMLRecord>(CLuventoEditPrjXMLRecord::Fields{});
    CLuventoEditPrjXMLWriter().Write(&file, record.Get(),
                                     (dir.Path() / "data" / "Projects" / project.ToString36() / "KelLuventoData.xml").string());
  }

  GUID CreateProject(const std::string& name) { return testing_support::CreateStoredProject(dir.Path() / "data", name); }

  TempDir dir;
  RegistryHive user{dir.Path() / "user.reg", false};
  RegistryHive machine{dir.Path() / "machine.reg", true};
  GUID project;
};

TEST_F(EditorModes, EachCommandLineGivesItsWindows) {
  const std::string braced = project.ToRegistryString();
  struct Case {
    std::vector<std::string> args;
    bool projectOpen, connected, organizer, minimised;
  };
  const Case cases[] = {
      {{}, false, false, true, false},
      {{"/AutoStart"}, false, false, true, true},
      {{"/UserEdit", braced}, true, false, false, false},
      {{"/UserPlay", braced}, true, true, false, false},
      {{"/LuventoEdit", braced}, true, false, false, false},  // connect-at-start is off in a new project
      {{"/UserEdit", braced, "/StartFromCtrl"}, true, false, false, true},
      {{braced, "/UserEdit"}, false, false, true, false},  // the identifier must follow the mode
      {{"/Embedding"}, false, false, true, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"KelLuventoEditor"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    int argc = static_cast<int>(argv.size());
    std::string label = c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");

    CKelLuventoEditor app(argc, argv.data());
    ASSERT_TRUE(app.InitInstance(user, machine)) << label;
    CKelLuventoEditorDoc& doc = app.Core().Document();
    EXPECT_EQ(doc.HasProject(), c.projectOpen) << label;
    if (c.projectOpen) {
      EXPECT_EQ(doc.GetProjectId(), project) << label;
    }
    EXPECT_EQ(doc.IsConnected(), c.connected) << label;
    QWidget* organizer = app.Organizer();
    EXPECT_EQ(organizer != nullptr && organizer->isVisible(), c.organizer) << label;
    EXPECT_TRUE(app.MainFrame()->isVisible()) << label;
    EXPECT_EQ(app.MainFrame()->isMinimized(), c.minimised) << label;
    // Every window carries the program's icon, from the title bar's size to the launcher's.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible()) continue;
      const QList<QSize> sizes = window->windowIcon().availableSizes();
      EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256)))
          << label << " " << window->metaObject()->className();
    }
    app.ExitInstance();
  }
}

// A stop signal (or the session's end) that arrives while a command's dialog is open closes
// the program as a quit does: the dialog's loop ends with the program's, the command finds
// its dialog cancelled and changes nothing, the project is saved and the program ends with 0.
TEST_F(EditorModes, AStopWhileADialogIsOpenEndsTheProgramCleanly) {
  const unsigned commands[] = {ID_LUVENTO_INSTALLATION_SETTINGS, ID_LUVENTO_DELETE_INSTALLATION,
                               ID_LUVENTO_PROJECT_PROPERTIES, ID_LUVENTO_SETTINGS, ID_LUVENTO_ARCHIVE_SETTINGS};
  const auto file = dir.Path() / "data" / "Projects" / project.ToString36() / "KelLuventoData.xml";
  for (unsigned id : commands) {
    std::string braced = project.ToRegistryString();
    std::vector<std::string> args = {"KelLuventoEditor", "/UserEdit", braced};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    int argc = static_cast<int>(argv.size());
    CKelLuventoEditor app(argc, argv.data());
    ASSERT_TRUE(app.InitInstance(user, machine)) << id;
    CMainFrame& frame = *app.MainFrame();
    CKelLuventoEditorDoc& doc = app.Core().Document();
    ASSERT_EQ(doc.GetInstallations().GetCount(), 1);
    frame.GroupTree().setCurrentItem(frame.GroupTree().InstallationNode(doc.GetInstallations().GetAt(0)->GetGid()));
    ASSERT_TRUE(frame.IsCommandEnabled(id)) << id;

    // Looks from inside the dialog's own loop for the dialog, then stops the program.
    bool dialogSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!QApplication::activeModalWidget()) return;
      dialogSeen = true;
      watch.stop();
      frame.CloseWithoutQuestions();  // what the stop signal does
    });
    watch.start(10);
    QTimer::singleShot(10000, [&] { QCoreApplication::exit(2); });  // no dialog: the test fails, not hangs
    frame.PostCommand(id);
    EXPECT_EQ(app.exec(), 0) << id;
    EXPECT_TRUE(dialogSeen) << id;
    EXPECT_FALSE(doc.HasProject()) << id;
    app.ExitInstance();
    // Nothing the dialog showed was carried out: the installation is still in the file.
    EXPECT_NE(testing_support::ReadFile(file).find("127.0.0.1:9/box"), std::string::npos) << id;
  }
}

}  // namespace
