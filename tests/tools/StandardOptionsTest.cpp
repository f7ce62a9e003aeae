// Every program answers --help and --version on standard output with exit status 0,
// before it reads the rest of its command line and without a display: the runs below
// force Qt's X11 platform with no display, where a window program would abort.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunProgram.h"

using testing_support::RunProgram;

namespace {

struct Program {
  std::string name;
  std::string path;
};

std::vector<Program> Programs() {
  std::vector<Program> programs{{"kelluvento", KELLUVENTO_PATH}, {"luvento-box-sim", LUVENTO_BOX_SIM_PATH}};
#ifdef KELLUVENTOEDITOR_PATH
  programs.push_back({"KelLuventoEditor", KELLUVENTOEDITOR_PATH});
  programs.push_back({"KelCrashReport", KELCRASHREPORT_PATH});
#endif
  return programs;
}

const std::map<std::string, std::string> kNoDisplay{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}};

TEST(StandardOptions, EveryProgramAnswersHelpAndVersionWithoutADisplay) {
  for (const auto& program : Programs()) {
    SCOPED_TRACE(program.name);
    auto version = RunProgram(program.path, {"--version"}, kNoDisplay);
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, program.name + " " + LUVENTO_VERSION + "\n");
    EXPECT_EQ(version.err, "");

    auto help = RunProgram(program.path, {"--help"}, kNoDisplay);
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_NE(help.out.find(program.name), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
  }
}

// The words of a companion command may be any text: only its first word is an option.
TEST(StandardOptions, CompanionTakesOnlyItsFirstWordAsAnOption) {
  auto run = RunProgram(KELLUVENTO_PATH, {"sequence", "parse", "--version"}, kNoDisplay);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.out.find(LUVENTO_VERSION), std::string::npos) << run.out;
}

#ifdef KELLUVENTOEDITOR_PATH
// The options win over the start modes, which never see them, and the usage names every
// mode, the project identifier and the service mode.
TEST(StandardOptions, EditorAnswersBeforeItsModesAreParsed) {
  const std::string project = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
  const std::vector<std::vector<std::string>> commandLines{
      {"/UserEdit", project, "--help"}, {"--headless", "/LuventoEdit", project, "--help"}, {"-AutoStart", "--help"}};
  for (const auto& args : commandLines) {
    SCOPED_TRACE(args.front());
    auto run = RunProgram(KELLUVENTOEDITOR_PATH, args, kNoDisplay);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* word : {"/UserEdit", "/UserPlay", "/LuventoEdit", "/AutoStart", "/StartFromCtrl", "--headless",
                             "8-4-4-4-12"})
      EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
}
#endif

}  // namespace
