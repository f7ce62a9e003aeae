// The project's own JSON files beside the project file: written whole or not at all, and a
// damaged one is moved aside with the reason rather than read as empty and overwritten.
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "app/LuventoLightLevels.h"
#include "app/LuventoProjectSideFile.h"

namespace {

using testing_support::TempDir;

TEST(ProjectSideFile, AbsentReadsAsNullAndWrittenReadsBack) {
  TempDir folder;
  CLuventoProjectSideFile file(folder.Path(), "Groups.json");
  const auto absent = file.Read("20261214-030000");
  EXPECT_TRUE(absent.value.is_null());
  EXPECT_TRUE(absent.problem.empty());
  ASSERT_EQ(file.Write({{"groups", {{"name", "Foyer"}}}}), "");
  const auto back = file.Read("20261214-030000");
  EXPECT_EQ(back.value["groups"]["name"], "Foyer");
  EXPECT_TRUE(back.problem.empty());
}

TEST(ProjectSideFile, DamagedFileIsMovedAsideWithTheReason) {
  TempDir folder;
  std::ofstream(folder.File("Groups.json")) << "{\"groups\": [";
  CLuventoProjectSideFile file(folder.Path(), "Groups.json");
  const auto damaged = file.Read("20261214-030000");
  EXPECT_TRUE(damaged.value.is_null());
  EXPECT_NE(damaged.problem.find("does not parse"), std::string::npos) << damaged.problem;
  EXPECT_TRUE(std::filesystem::exists(folder.File("Groups.json.damaged-20261214-030000")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("Groups.json")));
  // A second damaged file in the same second keeps the first copy.
  std::ofstream(folder.File("Groups.json")) << "nope";
  EXPECT_NE(file.Read("20261214-030000").problem.find(".damaged-20261214-030000-1"), std::string::npos);
}

TEST(ProjectSideFile, LightLevelsOfADamagedFileComeBackAtFullLevelAndSaySo) {
  TempDir folder;
  std::ofstream(folder.File(CLuventoLightLevels::kFileName)) << "[1,";
  std::string problem;
  EXPECT_TRUE(CLuventoLightLevels(folder.Path()).Read("20261214-030000", problem).empty());
  EXPECT_NE(problem.find("full level"), std::string::npos) << problem;
}

}  // namespace
