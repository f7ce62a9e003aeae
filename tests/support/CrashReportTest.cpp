// The crash handler end to end: a copy of the guarded test program crashes in a child
// process, in a folder of the test's own, beside a stand-in "KelCrashReport" script.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ucontext.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReadFile.h"
#include "TempDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using testing_support::ReadFile;

constexpr const char* kProgramName = "KelLuventoEditor";
constexpr int kWaitSeconds = 60;

struct Crash {
  bool finished = false;  // ended within the bounded wait
  int status = 0;
};

// A folder holding a copy of the test program under the editor's name and the stand-in
// reporter, which writes how many arguments it got and each of them to $REPORTER_RECORD.
class CrashFolderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    programFolder_ = root_ / "bin";
    fs::create_directories(programFolder_);
    // A copy, not a link: the handler finds its folder from the resolved executable.
    fs::copy_file(CRASH_TRIGGER_PROGRAM, Program());
    record_ = root_ / "reporter-args";
    const fs::path reporter = programFolder_ / "KelCrashReport";
    std::ofstream(reporter) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$REPORTER_RECORD\"\n";
    fs::permissions(reporter, fs::perms::owner_all);
  }
  void TearDown() override {
    std::error_code ec;
    // The folder of the copied program may have been made read-only.
    fs::permissions(programFolder_, fs::perms::owner_all, fs::perm_options::add, ec);
  }

  fs::path Program() const { return programFolder_ / kProgramName; }

  // Runs the program with the trigger; waits (bounded) until it and the reporter it started
  // have closed the output pipe, then reaps it.
  Crash Run(const std::string& trigger, const std::map<std::string, std::string>& extraEnv = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (!extraEnv.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    env.push_back("REPORTER_RECORD=" + record_.string());
    for (const auto& [name, value] : extraEnv) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = Program().string(), arg = trigger;
    char* argv[] = {program.data(), arg.data(), nullptr};

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
      const struct rlimit noCore {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      dup2(out[1], 1);
      execve(argv[0], argv, envp.data());
      _exit(126);
    }
    close(out[1]);
    Crash crash;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      struct pollfd p {out[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char sink[256];
      if (read(out[0], sink, sizeof sink) <= 0) {
        crash.finished = true;
        break;
      }
    }
    close(out[0]);
    if (!crash.finished) kill(child, SIGKILL);
    waitpid(child, &crash.status, 0);
    return crash;
  }

  testing_support::TempDir folder_;
  fs::path root_ = folder_.Path();
  fs::path programFolder_, record_;
};

// ------------------------------------------------------------------------ the dump

struct DumpRecord {
  std::uint32_t type;
  std::string payload;
};

// Splits the dump into its records; an empty list when the frame is broken.
std::vector<DumpRecord> ReadDump(const std::string& bytes) {
  std::vector<DumpRecord> records;
  if (bytes.size() < 16 || bytes.compare(0, 8, "KELCDUMP") != 0) return {};
  std::uint32_t version, headerSize;
  std::memcpy(&version, bytes.data() + 8, 4);
  std::memcpy(&headerSize, bytes.data() + 12, 4);
  if (version != 1 || headerSize != 16) return {};
  std::size_t at = 16;
  while (at + 16 <= bytes.size()) {
    std::uint32_t type;
    std::uint64_t length;
    std::memcpy(&type, bytes.data() + at, 4);
    std::memcpy(&length, bytes.data() + at + 8, 8);
    if (length > bytes.size() - at - 16) return {};
    records.push_back({type, bytes.substr(at + 16, length)});
    at += 16 + (length + 7) / 8 * 8;
    if (type == 0) return at == bytes.size() ? records : std::vector<DumpRecord>{};
  }
  return {};
}

template <class T>
T At(const std::string& bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

void ExpectDumpOf(const fs::path& file, int signal, const fs::path& program) {
  SCOPED_TRACE("CRASH.DMP");
  const std::vector<DumpRecord> records = ReadDump(ReadFile(file));
  ASSERT_FALSE(records.empty()) << "dump frame broken";
  std::multiset<std::uint32_t> types;
  for (const auto& r : records) types.insert(r.type);
  for (std::uint32_t type : {1u, 2u, 4u, 5u}) EXPECT_TRUE(types.count(type)) << "record type " << type;

  const std::string& info = records[0].payload;
  ASSERT_EQ(records[0].type, 1u);
  ASSERT_EQ(info.size(), 72u);
  EXPECT_EQ(At<std::uint32_t>(info, 0), static_cast<std::uint32_t>(signal));
  const auto ip = At<std::uint64_t>(info, 32), sp = At<std::uint64_t>(info, 40);
  EXPECT_STREQ(info.data() + 56, "x86_64");
  for (const auto& r : records) {
#if defined(__x86_64__)
    if (r.type == 2) {
      ASSERT_EQ(r.payload.size(), 23u * 8);
      EXPECT_EQ(At<std::uint64_t>(r.payload, REG_RIP * 8), ip);
      EXPECT_EQ(At<std::uint64_t>(r.payload, REG_RSP * 8), sp);
    }
#endif
    if (r.type == 5) {
      EXPECT_NE(r.payload.find(program.string()), std::string::npos);
    }
  }
  // The first memory record is the stack from just below the stack pointer; from the
  // pointer itself when the red zone below it is unreadable (an overflowed stack whose
  // pointer sits on a page boundary), from the page above it when the pointer is too.
  for (const auto& r : records) {
    if (r.type != 4) continue;
    const auto from = At<std::uint64_t>(r.payload, 0);
    EXPECT_TRUE(from == sp - 128 || (from >= sp && from <= sp + 64 * 1024)) << std::hex << from << " " << sp;
    EXPECT_GT(r.payload.size(), 8u + 128 + 64);
    break;
  }
}

// ------------------------------------------------------------------------ the cases

struct CrashCase {
  const char* trigger;
  int signal;
  const char* description;
  const char* signalLine;   // the start of the line that names the signal
  const char* accessLine;   // "" when the report has none
};

class CrashReportTest : public CrashFolderFixture, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashReportTest, ReportDumpAndReporterThenTheSignalsDefaultAction) {
  const CrashCase& c = GetParam();
  // An older report of another mode is replaced, not appended to or kept at its mode.
  std::ofstream(programFolder_ / "ERRORLOG.TXT") << "an older report";
  fs::permissions(programFolder_ / "ERRORLOG.TXT", fs::perms(0644));

  const Crash crash = Run(c.trigger);
  ASSERT_TRUE(crash.finished) << "the crashed program or its reporter did not end";
  ASSERT_TRUE(WIFSIGNALED(crash.status)) << "status " << crash.status;
  EXPECT_EQ(WTERMSIG(crash.status), c.signal);

  const std::string report = ReadFile(programFolder_ / "ERRORLOG.TXT");
  const std::string head = std::string(kProgramName) + " caused " + c.description + " (0x0000000" +
                           "0123456789abcdef"[c.signal] + ") \r\nin module ";
  EXPECT_EQ(report.compare(0, head.size(), head), 0) << report.substr(0, 200);
  // The faulting instruction lies in the program itself, or for abort in the C library.
  const std::string module = report.substr(head.size(), report.find(" at ", head.size()) - head.size());
  if (c.signal == SIGABRT) {
    EXPECT_NE(module.find("/libc.so"), std::string::npos) << module;
  } else {
    EXPECT_EQ(module, Program().string());
  }
  EXPECT_NE(report.find("Exception handler called in ExceptionAttacher - AfxWinMain.\r\n"), std::string::npos);
  EXPECT_NE(report.find(Program().string() + ", run by "), std::string::npos);
  EXPECT_NE(report.find(c.signalLine), std::string::npos) << report.substr(0, 800);
  EXPECT_NE(report.find("Operating system:  Linux ("), std::string::npos);
  EXPECT_NE(report.find("MBytes user address space free.\r\n"), std::string::npos);
  EXPECT_EQ(report.find("caused an access violation") != std::string::npos, *c.accessLine != 0);
  if (*c.accessLine) {
    EXPECT_NE(report.find(c.accessLine), std::string::npos);
  }
  EXPECT_NE(report.find("\r\nBytes at CS:EIP:\r\n"), std::string::npos);
  EXPECT_NE(report.find("\r\n\r\nStack:\r\n0x"), std::string::npos);
  EXPECT_NE(report.find("Module 1\r\n" + Program().string() + "\r\nImage Base: 0x"), std::string::npos);
  EXPECT_NE(report.find("/libc.so"), std::string::npos);
  const std::string end = "\r\n===== [end of ERRORLOG.TXT] =====\r\n";
  EXPECT_TRUE(report.size() >= end.size() && report.compare(report.size() - end.size(), end.size(), end) == 0);
  EXPECT_EQ(fs::status(programFolder_ / "ERRORLOG.TXT").permissions() & fs::perms::all, fs::perms(0600));

  ASSERT_TRUE(fs::exists(programFolder_ / "CRASH.DMP"));
  EXPECT_EQ(fs::status(programFolder_ / "CRASH.DMP").permissions() & fs::perms::all, fs::perms(0600));
  ExpectDumpOf(programFolder_ / "CRASH.DMP", c.signal, Program());

  // One argument: the program's file name without its folder.
  EXPECT_EQ(ReadFile(record_), std::string("1\n") + kProgramName + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CrashReportTest,
    ::testing::Values(
        CrashCase{"read", SIGSEGV, "an Access Violation", "Signal SIGSEGV (11), code SEGV_MAPERR (1), address 0x00000010.",
                  "Read from location 00000010 caused an access violation.\r\n"},
        CrashCase{"write", SIGSEGV, "an Access Violation", "Signal SIGSEGV (11), code SEGV_MAPERR (1)",
                  "Write to location 00000010 caused an access violation.\r\n"},
        CrashCase{"overflow", SIGSEGV, "a Stack Overflow", "Signal SIGSEGV (11)", "Write to location "},
        CrashCase{"abort", SIGABRT, "an Unknown exception type", "Signal SIGABRT (6), code SI_TKILL (-6)", ""},
        CrashCase{"divide", SIGFPE, "an Integer Divide by Zero", "Signal SIGFPE (8), code FPE_INTDIV (1)", ""},
        CrashCase{"illegal", SIGILL, "an Illegal Instruction", "Signal SIGILL (4), code ILL_ILLOPN (2)", ""},
        CrashCase{"bus", SIGBUS, "an In Page Error", "Signal SIGBUS (7), code BUS_ADRERR (2)", ""}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.trigger); });

TEST_F(CrashFolderFixture, NoCrashLeavesNoFilesAndStartsNoReporter) {
  const Crash run = Run("none");
  ASSERT_TRUE(run.finished);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_FALSE(fs::exists(programFolder_ / "ERRORLOG.TXT"));
  EXPECT_FALSE(fs::exists(programFolder_ / "CRASH.DMP"));
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(CrashFolderFixture, ReadOnlyProgramFolderReportsIntoTheStateFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  fs::permissions(programFolder_, fs::perms(0555));
  const fs::path state = root_ / "state";
  const Crash crash = Run("read", {{"XDG_STATE_HOME", state.string()}});
  ASSERT_TRUE(crash.finished);
  EXPECT_TRUE(WIFSIGNALED(crash.status));
  EXPECT_FALSE(fs::exists(programFolder_ / "ERRORLOG.TXT"));
  const std::string report = ReadFile(state / "KelC/Crash/ERRORLOG.TXT");
  EXPECT_EQ(report.rfind(std::string(kProgramName) + " caused an Access Violation", 0), 0u);
  EXPECT_TRUE(fs::exists(state / "KelC/Crash/CRASH.DMP"));
  EXPECT_EQ(ReadFile(record_), std::string("1\n") + kProgramName + "\n");
}

}  // namespace
