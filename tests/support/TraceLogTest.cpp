/*
 * Tests the trace. CKelDbgApp takes its folder from the Data or Root value of the machine hive's
 * Paths key and opens a CKelDbgLogWriter there; KelUtil::WriteTrace then reaches that writer. The
 * writer stamps lines with UTC time and rotates a bounded set of numbered files. It keeps lines
 * marked as from outside in files of their own and counts lines lost while the disk is full. It
 * serialises writers through an flock'd lock file and waits a bounded time for it. The fixture
 * points XDG_RUNTIME_DIR at the temporary folder and writes system.reg on demand.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "FullFileSystem.h"
#include "ReadFile.h"
#include "TempDir.h"
#include "platform/ComError.h"
#include "support/KelDbgApp.h"
#include "support/TraceSink.h"

namespace fs = std::filesystem;

namespace {

class TraceLog : public ::testing::Test {
 protected:
  // The variable is set before any writer looks for its lock folder. It is removed in the
  // destructor so no later test sees a deleted folder.
  TraceLog() { setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1); }  // the mutex's lock file stays in the test folder
  ~TraceLog() override { unsetenv("XDG_RUNTIME_DIR"); }
  // Each call rewrites system.reg and replaces machine_, so the hive from an earlier call is
  // destroyed; an app built on it must be gone before the next call.
  RegistryHive& Machine(const std::string& values) {
    std::ofstream(dir_ / "system.reg") << "[SOFTWARE\\Morvanti\\KelC\\KelStation\\Paths]\n" << values;
    machine_ = std::make_unique<RegistryHive>(dir_ / "system.reg", true);
    return *machine_;
  }
  static std::string Read(const fs::path& p) { return testing_support::ReadFile(p); }
  testing_support::TempDir temp_;
  fs::path dir_ = temp_.Path();
  std::unique_ptr<RegistryHive> machine_;
};

TEST_F(TraceLog, FolderFromDataElseRoot) {
  fs::create_directories(dir_ / "data");
  fs::create_directories(dir_ / "root" / "Data");
  struct Case {
    std::string values;
    std::optional<fs::path> folder;
  };
  // Data wins over Root and may end in a slash. Root alone gives Root/Data/Trace. With neither
  // value there is no folder and Open fails. Open also creates the Trace folder.
  const Case cases[] = {
      {"\"Data\"=\"" + (dir_ / "data").string() + "/\"\n\"Root\"=\"/nowhere\"\n", dir_ / "data" / "Trace"},
      {"\"Root\"=\"" + (dir_ / "root").string() + "\"\n", dir_ / "root" / "Data" / "Trace"},
      {"\"Other\"=\"x\"\n", std::nullopt},
  };
  for (const Case& c : cases) {
    CKelDbgApp app(Machine(c.values));
    EXPECT_EQ(CKelDbgApp::FindTraceFolder(*machine_), c.folder) << c.values;
    EXPECT_EQ(app.Open(), c.folder ? S_OK : E_FAIL) << c.values;
    if (c.folder) {
      EXPECT_TRUE(fs::is_directory(*c.folder));
    }
  }
  // A folder two levels down is not made.
  CKelDbgApp deep(Machine("\"Data\"=\"" + (dir_ / "missing").string() + "\"\n"));
  EXPECT_EQ(deep.Open(), E_FAIL);
}

TEST_F(TraceLog, LinesCarryTheUtcTimeAndReachTheSink) {
  fs::create_directories(dir_ / "data");
  // The clock sits 7 ms past a whole second, so the milliseconds of every line read 007.
  ManualClock clock(filetime::FromUnixSeconds(1767225600) + 7 * filetime::kPerMillisecond);  // 2026-01-01
  CKelDbgApp app(Machine("\"Data\"=\"" + (dir_ / "data").string() + "\"\n"), clock);
  ASSERT_EQ(app.Open(), S_OK);
  KelUtil::WriteTrace("Error:\nsomething");
  app.Writer().Write("second");
  // Each line is the time, a colon and a space, the text unchanged (embedded newline included),
  // then CRLF. Both calls land in the same Trace.1.
  EXPECT_EQ(Read(dir_ / "data" / "Trace" / "Trace.1"),
            "2026.01.01 00:00:00:007: Error:\nsomething\r\n2026.01.01 00:00:00:007: second\r\n");
}

// A flood of lines caused from outside (a megabyte of refusals) fills only its own share:
// the program's earlier lines stay in the trace.
TEST_F(TraceLog, AFloodFromOutsideLeavesTheProgramsOwnLines) {
  fs::create_directories(dir_ / "data");
  CKelDbgApp app(Machine("\"Data\"=\"" + (dir_ / "data").string() + "\"\n"));
  ASSERT_EQ(app.Open(), S_OK);
  KelUtil::WriteTrace("Web: \"anna\" logged in from 10.0.0.7");
  {
    // Only lines written while this object lives count as from outside; the line after the block
    // goes back to Trace.N.
    KelUtil::TraceFromOutside outside;
    for (int i = 0; i < 10000; ++i)
      KelUtil::WriteTrace("Web: a change from another origin (\"https://evil.example\", 10.0.0." +
                          std::to_string(i % 250) + ") was refused " + std::string(40, '.'));
  }
  KelUtil::WriteTrace("Web: \"anna\" writes 40 to Foyer / Lightness");
  std::string own, outside;
  std::uintmax_t outsideBytes = 0;
  // Files are told apart by name: those starting with kOutsideBaseName hold the outside lines, and
  // Trace.N holds the program's own.
  for (const auto& e : fs::directory_iterator(dir_ / "data" / "Trace")) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(CKelDbgApp::kOutsideBaseName)) {
      outside += Read(e.path());
      outsideBytes += fs::file_size(e.path());
    } else if (name.starts_with("Trace.")) {
      own += Read(e.path());
    }
  }
  EXPECT_NE(own.find("logged in from 10.0.0.7"), std::string::npos);
  EXPECT_NE(own.find("writes 40 to Foyer"), std::string::npos);
  EXPECT_EQ(own.find("another origin"), std::string::npos);
  EXPECT_NE(outside.find("another origin"), std::string::npos);
  // Ten thousand lines of over a hundred bytes each are written, yet the outside files together
  // stay within 200000 bytes.
  EXPECT_LE(outsideBytes, 2u * 100000u) << "the share is bounded";
}

TEST_F(TraceLog, RotationKeepsAtMostFourFiles) {
  fs::create_directories(dir_ / "Trace" / "Trace.7");  // a folder of that name is left alone
  ManualClock clock;
  CKelDbgLogWriter writer(clock);
  ASSERT_EQ(writer.Configure({"test-rotation", dir_ / "Trace", "Trace", 4, 200}), S_OK);
  for (int i = 0; i < 40; ++i) writer.Write("line " + std::to_string(i) + std::string(40, '.'));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ / "Trace")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only the numbered names within the count of four are rotated, so the Trace.7 folder is left as
  // it was.
  EXPECT_EQ(names, (std::vector<std::string>{"Trace.1", "Trace.2", "Trace.3", "Trace.4", "Trace.7"}));
  std::string newest = Read(dir_ / "Trace" / "Trace.1");
  EXPECT_NE(newest.find("line 39"), std::string::npos);
  EXPECT_LE(newest.size(), 200u);
  EXPECT_NE(Read(dir_ / "Trace" / "Trace.2").find("line 3"), std::string::npos);
}

TEST_F(TraceLog, UnwritableFileRaisesEFail) {
  CKelDbgLogWriter writer;
  ASSERT_EQ(writer.Configure({"test-unwritable", dir_ / "Trace", "Trace", 4, 1000}), S_OK);
  // With a folder in place of Trace.1 the write cannot open its file. Write reports this by
  // throwing ComError with E_FAIL, not by a return value.
  fs::create_directories(dir_ / "Trace" / "Trace.1");  // a folder where the file should be
  try {
    writer.Write("x");
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
  }
}

// A full disk loses trace lines, never silently: one line on standard error when the loss
// starts, and the number lost written into the trace once it can be written again.
TEST_F(TraceLog, LinesLostOnAFullDiskAreCountedAndReported) {
  const fs::path folder = dir_ / "data" / "Trace";
  fs::create_directories(folder);
  CKelDbgApp app(Machine("\"Data\"=\"" + (dir_ / "data").string() + "\"\n"));
  ASSERT_EQ(app.Open(), S_OK);
  testing_support::FullFileSystem full(folder);
  testing::internal::CaptureStderr();
  // While the file system is full, writes fail. The warning names the file and its error and is
  // printed once, not once per line.
  for (int i = 0; i < 20; ++i) KelUtil::WriteTrace("line " + std::to_string(i) + std::string(100, '.'));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("trace: lines are lost until the trace can be written again: " + (folder / "Trace.1").string() + ": "),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("lines are lost"), err.rfind("lines are lost")) << "said once: " << err;

  full.MakeRoom();
  testing::internal::CaptureStderr();
  KelUtil::WriteTrace("after");
  KelUtil::WriteTrace("and on");
  // After MakeRoom, writes succeed again. The first of them prints the count once, and err must
  // contain nothing else.
  err = testing::internal::GetCapturedStderr();
  std::smatch said;
  ASSERT_TRUE(std::regex_search(err, said, std::regex("trace: writing again; ([0-9]+) lines were lost\n"))) << err;
  EXPECT_EQ(err, said.str(0)) << "said once";
  const int lost = std::stoi(said[1]);
  EXPECT_GE(lost, 1);
  // The count is only checked to lie between 1 and the 20 lines written while full. The trace gets
  // a line with the same count and the file's error.
  EXPECT_LE(lost, 20);
  const std::string trace = Read(folder / "Trace.1");
  EXPECT_NE(trace.find(": " + std::to_string(lost) + " trace lines were lost (" + (folder / "Trace.1").string() + ": "),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("after\r\n"), std::string::npos);
  EXPECT_NE(trace.find("and on\r\n"), std::string::npos);
}

TEST_F(TraceLog, TheLockLivesOnlyInAFolderThisUserAloneCanWrite) {
  const fs::path runtime = dir_ / "runtime";
  const fs::path data = dir_ / "data";
  fs::create_directories(runtime);
  fs::create_directories(data);
  using P = fs::perms;
  struct Case {
    const char* what;
    P runtimeMode;
    bool runtimeSet;
    P dataMode;
    fs::path folder;  // empty: no lock file anywhere
  };
  // The runtime folder is used only when XDG_RUNTIME_DIR names it and no one else may write it;
  // 01777 and 0770 are both refused. Otherwise the data folder is used if only its owner may write
  // it. With 0775 there is no lock, a warning goes to standard error, and the line is still
  // written.
  const Case cases[] = {
      {"private runtime folder", P::owner_all, true, P(0755), runtime},
      {"runtime folder everybody may write", P(01777), true, P(0755), data},
      {"runtime folder the group may write", P(0770), true, P(0755), data},
      {"no runtime folder", P::owner_all, false, P(0755), data},
      {"nothing private", P(01777), true, P(0775), {}},
  };
  for (const Case& c : cases) {
    fs::permissions(runtime, c.runtimeMode);
    fs::permissions(data, c.dataMode);
    if (c.runtimeSet) {
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    testing::internal::CaptureStderr();
    {
      CKelDbgLogWriter writer;
      ASSERT_EQ(writer.Configure({"test-folder", data / "Trace", "Trace", 4, 100000}), S_OK) << c.what;
      writer.Write(c.what);
      EXPECT_EQ(writer.LockFile().parent_path(), c.folder) << c.what;
      if (!c.folder.empty()) {
        // The lock file must have mode 0600 exactly.
        EXPECT_EQ(fs::status(writer.LockFile()).permissions(), P::owner_read | P::owner_write) << c.what;
      }
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("without the trace lock") != std::string::npos, c.folder.empty()) << c.what << ": " << err;
    EXPECT_NE(Read(data / "Trace" / "Trace.1").find(c.what), std::string::npos) << "the line is written in any case";
    std::error_code ec;
    // The lock file is named kelc-mutex- plus the configured name plus .lock. It is removed after
    // each case so the next case sees only its own.
    fs::remove(runtime / "kelc-mutex-test-folder.lock", ec);
    fs::remove(data / "kelc-mutex-test-folder.lock", ec);
  }
}

TEST_F(TraceLog, AHeldLockDelaysALineBrieflyAndIsReportedOnce) {
  CKelDbgLogWriter writer;
  ASSERT_EQ(writer.Configure({"test-held", dir_ / "Trace", "Trace", 4, 100000}), S_OK);
  // The holder below opens the lock path without O_CREAT, so Configure must already have created
  // it. Its flock on a separate open file keeps the writer out.
  writer.SetLockTimeout(std::chrono::milliseconds(100));
  // Another holder that never lets go, as a stopped process would.
  int holder = open(writer.LockFile().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);

  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  // Each write waits at most the timeout and then writes without the lock; only the first wait is
  // reported.
  for (const char* text : {"first", "second", "third"}) writer.Write(text);
  const auto waited = std::chrono::steady_clock::now() - start;
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_LT(waited, std::chrono::seconds(5)) << "the writes did not wait without limit";
  EXPECT_NE(err.find(writer.LockFile().string() + " was not free within 100 ms"), std::string::npos) << err;
  EXPECT_EQ(err.find("trace lock"), err.rfind("trace lock")) << "one line, not one per write: " << err;
  std::string written = Read(dir_ / "Trace" / "Trace.1");
  for (const char* text : {"first", "second", "third"}) EXPECT_NE(written.find(text), std::string::npos) << text;

  // Once the lock is free again, lines go through it without a word.
  close(holder);
  testing::internal::CaptureStderr();
  // Closing the holder's descriptor released its flock, so this write takes the lock at once.
  writer.Write("fourth");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(TraceLog, ProcessesSharingTheFolderNeverTearLines) {
  const fs::path folder = dir_ / "Trace";
  pid_t children[2];
  // Two forked children each write with a writer of their own. _exit skips the test framework's
  // teardown in the child, and exit code 1 marks a failed Configure.
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    if (children[c] == 0) {
      CKelDbgLogWriter writer;
      if (writer.Configure({"test-shared", folder, "Trace", 4, 4000}) != S_OK) _exit(1);
      for (int i = 0; i < 300; ++i) writer.Write("process " + std::to_string(c) + " line " + std::to_string(i));
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // getline strips only the newline, so each complete line ends in \r. A torn or interleaved line
  // fails the full match.
  const std::regex line(R"(\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d:\d{3}: process [01] line \d+\r)");
  int files = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    ++files;
    std::istringstream in(Read(e.path()));
    for (std::string l; std::getline(in, l);) EXPECT_TRUE(std::regex_match(l, line)) << l;
  }
  EXPECT_LE(files, 4);
  EXPECT_NE(Read(folder / "Trace.1").find("line 299"), std::string::npos);
}

}  // namespace
