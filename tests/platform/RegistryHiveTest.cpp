/*
 * Checks RegistryHive, which reads and writes a registry export as a text file. Each test first
 * writes a file into the fixture's temporary directory, or lets a writable hive create it. It then
 * opens one or more hives on that file and checks lookups, refused changes, what ends up in the
 * file and how damaged lines are reported. The second constructor argument is true for hives that
 * only read. The problem reporter is process-wide, so tests that set it must clear it before their
 * captured vector goes away.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ReadFile.h"
#include "TempDir.h"
#include "platform/RegistryHive.h"

namespace fs = std::filesystem;

namespace {

class RegistryHiveTest : public ::testing::Test {
 protected:
  // The file sits in a KelC subdirectory that the temporary directory lacks, so the directories
  // are made first. The ofstream truncates any earlier content.
  void WriteFile(const std::string& text) {
    fs::create_directories(file_.parent_path());
    std::ofstream(file_) << text;
  }
  std::string ReadFile() { return testing_support::ReadFile(file_); }
  testing_support::TempDir temp_;
  // temp_ is declared before dir_ and file_, so it is built first and its Path() is ready when
  // these initialisers run.
  fs::path dir_ = temp_.Path();
  fs::path file_ = dir_ / "KelC" / "user.reg";
};

TEST_F(RegistryHiveTest, ReadsTheExportSyntax) {
  // Line endings mix \n and \r\n. After unescaping, Quote holds say "hi" C:\x. @ names the default
  // value, which is queried with an empty name. dword:0000000a is hex for 10.
  WriteFile(
      "REGEDIT4\n\n; a comment\n[Software\\Morvanti\\KelC\\KelStation\\Paths]\n"
      "\"Data\"=\"/srv/kelc/data\"\n\"Quote\"=\"say \\\"hi\\\" C:\\\\x\"\n@=\"default\"\n"
      "\"Count\"=dword:0000000a\r\n");
  RegistryHive hive(file_, true);
  RegistryValue v;
  // Key path and value name both match regardless of case ("SOFTWARE\\morvanti", "data").
  ASSERT_EQ(hive.QueryValue("SOFTWARE\\morvanti\\KelC\\KelStation\\Paths", "data", v), ERROR_SUCCESS);
  EXPECT_EQ(v, RegistryValue::Text("/srv/kelc/data"));
  // A trailing backslash on the key path still finds the key.
  ASSERT_EQ(hive.QueryValue("Software\\Morvanti\\KelC\\KelStation\\Paths\\", "Quote", v), ERROR_SUCCESS);
  EXPECT_EQ(v.text, "say \"hi\" C:\\x");
  ASSERT_EQ(hive.QueryValue("Software\\Morvanti\\KelC\\KelStation\\Paths", "", v), ERROR_SUCCESS);
  EXPECT_EQ(v.text, "default");
  ASSERT_EQ(hive.QueryValue("Software\\Morvanti\\KelC\\KelStation\\Paths", "Count", v), ERROR_SUCCESS);
  EXPECT_EQ(v, RegistryValue::Dword(10));
  EXPECT_TRUE(hive.KeyExists("Software\\Morvanti"));  // parents of a section exist
  // A parent implied by a section exists but holds no values, so it answers the same as a missing
  // key.
  EXPECT_EQ(hive.QueryValue("Software\\Morvanti", "Data", v), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(hive.QueryValue("Software\\Other", "Data", v), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(hive.Damage());
}

TEST_F(RegistryHiveTest, ReadOnlyHiveRefusesChanges) {
  WriteFile("[Software\\A]\n\"x\"=dword:00000001\n");
  RegistryHive hive(file_, true);
  // Opening an existing key changes nothing, so a read-only hive allows it.
  EXPECT_EQ(hive.CreateKey("Software\\A"), ERROR_SUCCESS);  // opening what exists is fine
  EXPECT_EQ(hive.CreateKey("Software\\B"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(hive.SetValue("Software\\A", "x", RegistryValue::Dword(2)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(hive.DeleteKey("Software\\A"), ERROR_ACCESS_DENIED);
  // Refused calls leave the file byte for byte as it was.
  EXPECT_EQ(ReadFile(), "[Software\\A]\n\"x\"=dword:00000001\n");
}

TEST_F(RegistryHiveTest, ChangesReachTheFileAndOtherReaders) {
  // No file exists yet; this writable hive creates it on its first change.
  RegistryHive writer(file_, false);
  ASSERT_EQ(writer.CreateKey("Software\\Morvanti\\KelC\\KelLuventoEditor\\Archives"), ERROR_SUCCESS);
  ASSERT_EQ(writer.SetValue("Software\\Morvanti\\KelC\\KelLuventoEditor\\Archives", "MaxArchiveSize",
                            RegistryValue::Dword(10)),
            ERROR_SUCCESS);
  ASSERT_EQ(writer.SetValue("Software\\Morvanti\\KelC\\KelLuventoEditor\\Archives", "Name",
                            RegistryValue::Text("a \"b\" \\c\nd")),
            ERROR_SUCCESS);
  // SetValue does not create a missing key.
  EXPECT_EQ(writer.SetValue("Software\\Missing", "x", RegistryValue::Dword(1)), ERROR_FILE_NOT_FOUND);
  // The writer is still open, so each change is already on disk when SetValue returns.
  EXPECT_NE(ReadFile().find("\"MaxArchiveSize\"=dword:0000000a"), std::string::npos) << ReadFile();

  // A separate hive reads the file. Quotes, backslashes and a newline in text survive the round
  // trip.
  RegistryHive reader(file_, true);
  RegistryValue v;
  ASSERT_EQ(reader.QueryValue("Software\\Morvanti\\KelC\\KelLuventoEditor\\Archives", "name", v), ERROR_SUCCESS);
  EXPECT_EQ(v.text, "a \"b\" \\c\nd");

  // The reader sees later writes without being told.
  ASSERT_EQ(writer.DeleteValue("Software\\Morvanti\\KelC\\KelLuventoEditor\\Archives", "Name"), ERROR_SUCCESS);
  EXPECT_EQ(reader.QueryValue("Software\\Morvanti\\KelC\\KelLuventoEditor\\Archives", "Name", v),
            ERROR_FILE_NOT_FOUND);
  // The written file is kept unreadable to other users.
  EXPECT_EQ((fs::status(file_).permissions() & fs::perms::others_read), fs::perms::none);
}

TEST_F(RegistryHiveTest, KeyWithSubkeysIsNotDeleted) {
  RegistryHive hive(file_, false);
  ASSERT_EQ(hive.CreateKey("Software\\A\\B"), ERROR_SUCCESS);
  // "A B" shares the prefix "A", which checks that keys are told apart at the separator and not by
  // prefix alone.
  ASSERT_EQ(hive.CreateKey("Software\\A B"), ERROR_SUCCESS);
  EXPECT_EQ(hive.DeleteKey("Software\\A"), ERROR_ACCESS_DENIED);
  // SubKeys lists only direct children, so A\B is absent.
  EXPECT_EQ(hive.SubKeys("Software"), (std::vector<std::string>{"A", "A B"}));
  EXPECT_EQ(hive.DeleteKey("Software\\A\\B"), ERROR_SUCCESS);
  EXPECT_EQ(hive.DeleteKey("Software\\A"), ERROR_SUCCESS);
  // Deleting the same key again finds nothing.
  EXPECT_EQ(hive.DeleteKey("Software\\A"), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(hive.KeyExists("Software\\A B"));
}

TEST_F(RegistryHiveTest, DamagedLinesAreSkippedTheRestIsReadAndReportedOnce) {
  std::vector<std::string> reports;
  RegistryHive::SetProblemReporter([&](const std::string& text) { reports.push_back(text); });
  WriteFile("[Software\\A]\n\"good\"=dword:00000001\n\"unterminated=\"x\n\"later\"=\"kept\"\n[Software\\B\n"
            "\"lost\"=\"x\"\n[Software\\C]\n\"after\"=\"read\"\n");
  RegistryHive hive(file_, false);
  RegistryValue v;
  EXPECT_EQ(hive.QueryValue("Software\\A", "good", v), ERROR_SUCCESS);
  EXPECT_EQ(hive.QueryValue("Software\\A", "later", v), ERROR_SUCCESS);
  EXPECT_FALSE(hive.KeyExists("Software\\B"));
  // A broken section line costs its own values, not the keys after it.
  EXPECT_EQ(hive.QueryValue("Software\\C", "after", v), ERROR_SUCCESS);
  EXPECT_EQ(v.text, "read");
  EXPECT_TRUE(hive.Damage());
  // Both damaged lines produce one report, and it names the first of them.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("line 3"), std::string::npos) << reports[0];
  // The lambda refers to the local vector, so the static reporter must be cleared before the test
  // ends.
  RegistryHive::SetProblemReporter(nullptr);
}

// Every export type survives a write; the damaged original is kept beside the file
// before the first write replaces it.
TEST_F(RegistryHiveTest, AWriteKeepsEveryValueTypeAndTheDamagedOriginal) {
  std::vector<std::string> reports;
  RegistryHive::SetProblemReporter([&](const std::string& text) { reports.push_back(text); });
  const std::string values[] = {
      "\"Binary\"=hex:01,02,ff",
      "\"Expand\"=hex(2):25,00,48,00,00,00",
      "\"Multi\"=hex(7):61,00,00,00,\\\n  62,00,00,00,00,00",
      "\"Number\"=dword:0000002a",
      "\"Text\"=\"C:\\\\x \\\"q\\\"\"",
  };
  std::string original = "REGEDIT4\n\n[Software\\A]\n";
  for (const std::string& line : values) original += line + "\n";
  // This unparsable line is damage and is dropped when the file is rewritten.
  original += "this line is broken\n[Software\\B]\n\"Stored\"=dword:00000007\n";
  WriteFile(original);

  RegistryHive hive(file_, false);
  ASSERT_EQ(hive.SetValue("Software\\B", "New", RegistryValue::Text("n")), ERROR_SUCCESS);

  const std::string written = ReadFile();
  for (const std::string& line : values) EXPECT_NE(written.find(line + "\n"), std::string::npos) << line << "\n" << written;
  EXPECT_NE(written.find("\"Stored\"=dword:00000007"), std::string::npos) << written;
  EXPECT_EQ(written.find("broken"), std::string::npos);
  RegistryValue v;
  ASSERT_EQ(hive.QueryValue("Software\\A", "Multi", v), ERROR_SUCCESS);
  // A hex(7) value stays Raw and is not decoded.
  EXPECT_EQ(v.type, RegistryValue::Type::Raw);

  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(file_.parent_path()))
    if (entry.path().filename().string().starts_with("user.reg.damaged-")) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(testing_support::ReadFile(kept[0]), original);
  // The first report is the damage found on reading; the second, from the first write, gives the
  // path of the kept copy.
  ASSERT_EQ(reports.size(), 2u);  // the damage, then where the original is
  EXPECT_NE(reports[1].find(kept[0].string()), std::string::npos) << reports[1];

  // Only the first write keeps a copy.
  ASSERT_EQ(hive.SetValue("Software\\B", "Newer", RegistryValue::Text("m")), ERROR_SUCCESS);
  EXPECT_EQ(reports.size(), 2u);
  RegistryHive::SetProblemReporter(nullptr);
}

TEST_F(RegistryHiveTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kPerProcess = 60;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    // Both children write the same file at once. A lost read-modify-write in either would leave
    // values missing.
    children[c] = fork();
    if (children[c] == 0) {
      RegistryHive hive(file_, false);
      // The result is ignored because either child may create the key first.
      hive.CreateKey("Software\\Shared");
      for (int i = 0; i < kPerProcess; ++i)
        if (hive.SetValue("Software\\Shared", "p" + std::to_string(c) + "_" + std::to_string(i),
                          RegistryValue::Dword(static_cast<std::uint32_t>(i))) != ERROR_SUCCESS)
          _exit(1);
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // All 120 values from both processes must be present.
  RegistryHive hive(file_, true);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kPerProcess; ++i) {
      RegistryValue v;
      EXPECT_EQ(hive.QueryValue("Software\\Shared", "p" + std::to_string(c) + "_" + std::to_string(i), v),
                ERROR_SUCCESS)
          << c << " " << i;
    }
}

}  // namespace
