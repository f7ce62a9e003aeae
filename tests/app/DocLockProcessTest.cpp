// A project that this editor holds open is refused to a second editor process and to the
// companion.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include <cstdio>

#include "DocRig.h"
#include "ReadFile.h"

namespace {

std::string RunHelper(const std::string& data, const GUID& project) {
  std::string command = std::string(DOC_OPEN_HELPER) + " '" + data + "' " + project.ToString36();
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  ::pclose(pipe);
  return out;
}

TEST(DocLockProcess, ASecondProcessOpeningALockedProjectIsToldItIsLocked) {
  testing_support::DocRig rig;
  ASSERT_EQ(rig.Open(), S_OK);
  EXPECT_EQ(RunHelper(rig.suite.data.Str(), rig.project), "Current project is locked!\n0x8004A065\n");
  rig.doc.CloseDocument();
  EXPECT_EQ(RunHelper(rig.suite.data.Str(), rig.project), "0x00000000\n") << "closed, the project is free again";
}

// The companion run as its own process while this editor holds the project: refused
// with status 2, the file untouched; once the project is closed it goes through.
TEST(DocLockProcess, TheCompanionLeavesAProjectTheEditorHoldsUntouched) {
  testing_support::DocRig rig;
  ASSERT_EQ(rig.Open(), S_OK);
  rig.doc.Save();
  const std::string file = (std::filesystem::path(rig.Folder()) / "KelLuventoData.xml").string();
  const auto read = [&] { return testing_support::ReadFile(file); };
  const std::string before = read();
  const std::string command = std::string(KELLUVENTO_PATH) + " project add-installation '" + file +
                              "' --name Foyer --url http://box/ --all-rooms 2>&1";
  const auto run = [&](std::string& output) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pipe ? ::pclose(pipe) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string refused;
  EXPECT_EQ(run(refused), 2);
  EXPECT_NE(refused.find("Current project is locked!"), std::string::npos) << refused;
  EXPECT_EQ(read(), before);

  rig.doc.CloseDocument();
  std::string added;
  EXPECT_EQ(run(added), 0) << added;
  EXPECT_NE(read().find("NAME=\"Foyer\""), std::string::npos);
}

}  // namespace
