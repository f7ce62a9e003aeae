// A project that this editor holds open is refused to a second editor process.
#include <gtest/gtest.h>

#include <cstdio>

#include "DocRig.h"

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

}  // namespace
