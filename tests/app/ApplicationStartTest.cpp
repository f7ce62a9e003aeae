// The start of the application without windows: command lines, the settings read and
// written back, the directory checks and the station coupling.
#include <gtest/gtest.h>

#include <tuple>

#include "RecordingBoxHost.h"
#include "TempDir.h"
#include "app/LuventoEditorApplication.h"
#include "platform/RegistryHive.h"

namespace {

using testing_support::TempDir;

TEST(CommandLine, ModesAndProjectIdentifier) {
  // The same identifier, taken with and without braces, is what the cases below feed to the
  // parser.
  const GUID project = *GUID::Parse36("6B29FC40-CA47-1067-B31D-00DD010662DA");
  const std::string braced = project.ToRegistryString();
  struct Case {
    std::vector<std::string> args;
    int luventoEdit, userEdit, userPlay, minimised;
    bool hasProject;
    std::string fileName;
  };
  // An identifier is a project only after a mode option and only in braces; otherwise it lands in
  // fileName, as does any argument that is not an option, such as a path starting with '/'.
  const Case cases[] = {
      {{}, 0, 0, 0, 0, false, ""},
      {{"/UserEdit", braced}, 0, 1, 0, 0, true, ""},
      {{"-userplay", braced}, 0, 0, 1, 0, true, ""},
      {{"/LuventoEdit", braced, "/AutoStart"}, 1, 0, 0, 1, true, ""},
      {{"/StartFromCtrl"}, 0, 0, 0, 1, false, ""},
      {{braced, "/UserEdit"}, 0, 1, 0, 0, false, braced},  // identifier before the mode: a file name
      {{"/UserEdit", "6B29FC40-CA47-1067-B31D-00DD010662DA"}, 0, 1, 0, 0, false,
       "6B29FC40-CA47-1067-B31D-00DD010662DA"},  // braces are required
      {{"/Unregister"}, 0, 0, 0, 0, false, ""},
      {{"/home/user/x"}, 0, 0, 0, 0, false, "/home/user/x"},  // a path, not an option
  };
  for (const Case& c : cases) {
    CLuventoEditorCommandLineInfo info;
    info.Parse(c.args);
    // The first argument names the failing case in the messages.
    std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(info.luventoEdit, c.luventoEdit) << label;
    EXPECT_EQ(info.userEdit, c.userEdit) << label;
    EXPECT_EQ(info.userPlay, c.userPlay) << label;
    EXPECT_EQ(info.StartMinimised(), c.minimised != 0) << label;
    EXPECT_EQ(!info.projectId.IsNull(), c.hasProject) << label;
    // projectId is compared only where one is expected; elsewhere it must be null.
    if (c.hasProject) {
      EXPECT_EQ(info.projectId, project);
    }
    EXPECT_EQ(info.fileName, c.fileName) << label;
  }
}

TEST(CommandLine, ShellOptionsAreMatchedExactly) {
  struct Case {
    std::string option;
    CLuventoEditorCommandLineInfo::ShellCommand command;
    bool userInControl;
  };
  using S = CLuventoEditorCommandLineInfo::ShellCommand;
  // Case matters for some options: "/pt" and "/p" give print commands, but "-PT" and "-P" stay
  // FileNew; "/dde" gives FileDDE without user control, while "-DDE" is ignored.
  for (const Case& c : {Case{"/pt", S::FilePrintTo, true}, Case{"-PT", S::FileNew, true}, Case{"/p", S::FilePrint, true},
                        Case{"-P", S::FileNew, true}, Case{"/dde", S::FileDDE, false}, Case{"-DDE", S::FileNew, true},
                        Case{"/unregserver", S::AppUnregister, true}, Case{"/Embedding", S::FileNew, false},
                        Case{"/AUTOMATION", S::FileNew, false}}) {
    CLuventoEditorCommandLineInfo info;
    info.Parse({c.option});
    EXPECT_EQ(info.shellCommand, c.command) << c.option;
    EXPECT_EQ(info.userInControl, c.userInControl) << c.option;
  }
  // "/Embedding" also turns the splash off.
  CLuventoEditorCommandLineInfo splash;
  splash.Parse({"/Embedding"});
  EXPECT_FALSE(splash.showSplash);
  CLuventoEditorCommandLineInfo printTo;
  // "/pt" takes the next four arguments as file, printer, driver and port.
  printTo.Parse({"/pt", "file", "printer", "driver", "port"});
  EXPECT_EQ(printTo.printerName, "printer");
  EXPECT_EQ(printTo.portName, "port");
}

// Each test writes machine.reg first and builds the machine hive from it afterwards; the user hive
// sits in user.reg in the same temporary folder, which a test may fill before a start.
class ApplicationStart : public ::testing::Test {
 protected:
  // A machine hive naming the station's data folder and the suite's paths.
  void WriteMachineHive(const std::string& stationPaths, const std::string& suitePaths) {
    // The two arguments are the bodies of the station's Paths section and the suite's Paths
    // section.
    dir.Write("machine.reg", "[Software\\Morvanti\\KelC\\KelStation\\Paths]\n" + stationPaths +
                                 "\n[Software\\Morvanti\\KelC\\Paths]\n" + suitePaths + "\n");
  }
  // Creates the data folder and returns the "Data" line naming it; the start later makes Trace
  // inside it.
  std::string Machine() {
    std::filesystem::create_directories(dir.Path() / "data");
    return "\"Data\"=\"" + (dir.Path() / "data").string() + "\"";
  }

  // A missing value fails the expectation and returns an empty RegistryValue, so the comparison
  // that follows fails as well.
  RegistryValue UserValue(const std::string& section, const std::string& name) {
    RegistryValue v;
    EXPECT_EQ(user.QueryValue("Software\\Morvanti\\KelC\\KelLuventoEditor\\" + section, name, v), ERROR_SUCCESS)
        << section << "/" << name;
    return v;
  }

  TempDir dir;
  RegistryHive user{dir.Path() / "user.reg", false};
  std::unique_ptr<RegistryHive> machine;
  testing_support::RecordingBoxHost lists;
};

// With an empty user hive, the start writes every default listed below.
TEST_F(ApplicationStart, FirstStartWritesEveryUserDefault) {
  std::filesystem::create_directories(dir.Path() / "tmp");
  std::filesystem::create_directories(dir.Path() / "app" / "LuventoEditor" / "Sequences");
  // Temp ends with a slash while GetTemporaryDirectory is expected without one; Help ends with a
  // slash, and the help document is that folder plus KelLuventoEditor.pdf.
  WriteMachineHive(Machine(), "\"Temp\"=\"" + (dir.Path() / "tmp").string() + "/\"\n\"App\"=\"" +
                                  (dir.Path() / "app").string() + "\"\n\"Help\"=\"/opt/kelc/Help/\"");
  machine = std::make_unique<RegistryHive>(dir.Path() / "machine.reg", true);
  CLuventoEditorApplication app(user, *machine);
  std::string error;
  ASSERT_EQ(app.Start(error), S_OK) << error;
  app.Messages().SetLists(&lists);
  app.CheckDirectories();
  // The streamed text is evaluated only on failure, when the list is non-empty, so lines[0] exists
  // there.
  EXPECT_TRUE(lists.lines.empty()) << lists.lines[0].text;

  const std::pair<const char*, const char*> texts[] = {{"CmdR", "R"},   {"CmdG", "G"},   {"CmdB", "B"},
                                                       {"CmdW", "W"},   {"CmdTK", "TK"}, {"CmdACV", "ACV"},
                                                       {"CmdL", "Lightness"}, {"CmdX", "X"}, {"CmdY", "Y"},
                                                       {"CmdExt", "LBManual"}};
  for (auto [name, value] : texts) EXPECT_EQ(UserValue("Luvento Settings", name), RegistryValue::Text(value));
  const std::tuple<const char*, const char*, std::uint32_t> numbers[] = {{"Luvento Settings", "PvCmdPollCycleMax", 10},
                                                                         {"Luvento Settings", "ConnectTimeout", 5000},
                                                                         {"Luvento Settings", "RequestTimeout", 10000},
                                                                         {"Luvento Settings", "FadeRate", 10},
                                                                         {"Archives", "ArchiveLuvento", 0},
                                                                         {"Archives", "MaxFileSize", 1000000},
                                                                         {"Archives", "MaxArchiveSize[MB]", 0},
                                                                         {"UI Settings", "AskForQuit", 1},
                                                                         {"Settings", "RegVersion", 3}};
  for (auto [section, name, value] : numbers)
    EXPECT_EQ(UserValue(section, name), RegistryValue::Dword(value)) << section << "/" << name;

  EXPECT_EQ(app.Settings().GetTemporaryDirectory(), (dir.Path() / "tmp").string());
  EXPECT_EQ(app.Settings().GetSequenceDirectory(), (dir.Path() / "app" / "LuventoEditor" / "Sequences").string());
  EXPECT_EQ(app.Settings().GetHelpDocument(), "/opt/kelc/Help/KelLuventoEditor.pdf");
  // The start creates the Trace folder under the station's data folder.
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "data" / "Trace"));
  EXPECT_NE(app.AppModel().GetStationUser(), nullptr);
}

// The stored hex values are 5000 for the poll cycle, clamped to 1000; 0 and 0xffffffff for the
// time-outs, both replaced by their defaults of 5000 and 10000; 1000 for the fade rate, held at
// 100; and 7 for AskForQuit, which becomes 1. RegVersion 3 matches, so nothing is discarded.
TEST_F(ApplicationStart, StoredValuesAreClampedAndKept) {
  dir.Write("user.reg",
            "[Software\\Morvanti\\KelC\\KelLuventoEditor\\Luvento Settings]\n\"PvCmdPollCycleMax\"=dword:00001388\n"
            "\"CmdL\"=\"L\"\n\"ConnectTimeout\"=dword:00000000\n\"RequestTimeout\"=dword:ffffffff\n\"FadeRate\"=dword:"
            "000003e8\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\UI Settings]\n\"AskForQuit\"=dword:00000007\n"
            "[Software\\Morvanti\\KelC\\KelLuventoEditor\\Settings]\n\"RegVersion\"=dword:00000003\n");
  WriteMachineHive(Machine(), "");
  machine = std::make_unique<RegistryHive>(dir.Path() / "machine.reg", true);
  {
    CLuventoEditorApplication app(user, *machine);
    std::string error;
    ASSERT_EQ(app.Start(error), S_OK) << error;
    EXPECT_EQ(app.Settings().GetPvCmdPollCycleMax(), 1000u);
    EXPECT_EQ(app.GetBoxSettings().cmdL, "L");
    // A time-out of 0 or less would let a silent box hold a request for ever.
    EXPECT_EQ(app.GetBoxSettings().connectTimeoutMs, 5000);
    EXPECT_EQ(app.GetBoxSettings().requestTimeoutMs, 10000);
    // A box takes one request at a time: a fade faster than the loop can pace is held.
    EXPECT_EQ(app.Settings().GetFadeRate(), 100u);
    EXPECT_TRUE(app.Settings().GetAskForQuit());
  }
  // Read after the application in the block is gone: the user hive holds the clamped numbers, not
  // the stored ones.
  EXPECT_EQ(UserValue("Luvento Settings", "PvCmdPollCycleMax"), RegistryValue::Dword(1000));
  EXPECT_EQ(UserValue("Luvento Settings", "ConnectTimeout"), RegistryValue::Dword(5000));
  EXPECT_EQ(UserValue("Luvento Settings", "RequestTimeout"), RegistryValue::Dword(10000));
  EXPECT_EQ(UserValue("Luvento Settings", "FadeRate"), RegistryValue::Dword(100));
  EXPECT_EQ(UserValue("UI Settings", "AskForQuit"), RegistryValue::Dword(1));

  // 0 is below nothing the clamp enforces: a poll cycle of 0 is kept as it is.
  user.SetValue("Software\\Morvanti\\KelC\\KelLuventoEditor\\Luvento Settings", "PvCmdPollCycleMax",
                RegistryValue::Dword(0));
  CLuventoEditorApplication again(user, *machine);
  std::string error;
  ASSERT_EQ(again.Start(error), S_OK);
  EXPECT_EQ(again.Settings().GetPvCmdPollCycleMax(), 0u);
}

// A stored RegVersion of 2 differs from 3, so the MainWindow layout key is removed and 3 is
// written in its place.
TEST_F(ApplicationStart, AnotherSettingsVersionDiscardsTheStoredLayout) {
  dir.Write("user.reg",
            "[Software\\Morvanti\\KelC\\KelLuventoEditor\\Settings]\n\"RegVersion\"=dword:00000002\n"
            "[Software\\Morvanti\\KelC\\KelLuventoEditor\\Settings\\MainWindow]\n\"Layout\"=\"old\"\n");
  CLuventoEditorSettings::CheckSettingsVersion(user);
  EXPECT_FALSE(user.KeyExists("Software\\Morvanti\\KelC\\KelLuventoEditor\\Settings\\MainWindow"));
  EXPECT_EQ(UserValue("Settings", "RegVersion"), RegistryValue::Dword(3));
}

TEST_F(ApplicationStart, DirectoryProblemsAreReportedAndTheStartGoesOn) {
  dir.Write("afile", "x");
  struct Case {
    std::string temp;
    std::string expected;
  };
  const std::string missing = (dir.Path() / "missing").string();
  const std::string file = (dir.Path() / "afile").string();
  // The expected texts must match the output character for character, spelling and double space
  // included.
  for (const Case& c : {Case{"", "Error: The name of the temporary directory is empty."},
                        Case{missing, "Error: The temporary directory '" + missing + "'  does'nt exist."},
                        Case{file, "Error: '" + file + "' is not a directory."}}) {
    // Each case rewrites machine.reg and builds a new hive and application, so the new Temp value
    // is the one read.
    WriteMachineHive(Machine(), "\"Temp\"=\"" + c.temp + "\"");
    machine = std::make_unique<RegistryHive>(dir.Path() / "machine.reg", true);
    CLuventoEditorApplication app(user, *machine);
    std::string error;
    ASSERT_EQ(app.Start(error), S_OK) << error;
    // Cleared before the lists are attached, so no lines from the previous case are counted.
    lists.lines.clear();
    app.Messages().SetLists(&lists);
    app.CheckDirectories();
    ASSERT_EQ(lists.lines.size(), 2u) << c.temp;
    EXPECT_EQ(lists.lines[0].text, c.expected);
    EXPECT_EQ(lists.lines[0].colour, RGB(255, 0, 0));
    EXPECT_TRUE(lists.lines[0].system);
    EXPECT_EQ(lists.lines[1].colour, RGB(0, 0, 0)) << "the sequence directory warning is black";
    // No App path is set, so the sequence directory is only its relative tail.
    EXPECT_EQ(lists.lines[1].text, "Warning: The sequence directory '/LuventoEditor/Sequences' not exist!.");
  }
}

TEST_F(ApplicationStart, WithoutStationPathsTheStartEnds) {
  // The station's Paths section has no "Data", so Start fails with E_FAIL and a reason in error.
  WriteMachineHive("\"Other\"=\"x\"", "");
  machine = std::make_unique<RegistryHive>(dir.Path() / "machine.reg", true);
  CLuventoEditorApplication app(user, *machine);
  std::string error;
  EXPECT_EQ(app.Start(error), E_FAIL);
  EXPECT_FALSE(error.empty());
}

TEST_F(ApplicationStart, ModesOpenAndConnect) {
  WriteMachineHive(Machine(), "");
  machine = std::make_unique<RegistryHive>(dir.Path() / "machine.reg", true);
  CLuventoEditorApplication app(user, *machine);
  std::string error;
  ASSERT_EQ(app.Start(error), S_OK) << error;

  // No mode and no project: the document opens empty and is still registered with the application
  // model.
  CLuventoEditorCommandLineInfo none;
  ASSERT_EQ(app.OpenDocument(none), S_OK);
  EXPECT_FALSE(app.Document().HasProject());
  EXPECT_EQ(app.AppModel().GetDocument(), &app.Document());
}

}  // namespace
