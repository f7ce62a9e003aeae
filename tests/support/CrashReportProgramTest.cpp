// KelCrashReport finds the report by the crash handler's folder rule from its own folder;
// its --print mode shows what the window would.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// exitCode stays -1 unless the child closed its output before the deadline and then exited
// normally; a hang or a death by signal leaves -1.
struct Output {
  int exitCode = -1;
  std::string out;
};

// Runs the program with one argument besides --print, bounded in time.
Output RunPrint(const fs::path& program, const std::string& argument) {
  Output result;
  int out[2];
  // Both ends are close-on-exec so the program inherits neither; dup2 onto descriptor 1 clears the
  // flag on the copy it writes to.
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    execl(program.c_str(), program.c_str(), "--print", argument.c_str(), static_cast<char*>(nullptr));
    _exit(126);
  }
  // The parent must drop its write end or read never sees end of file.
  close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool ended = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    struct pollfd p {out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char chunk[4096];
    const ssize_t got = read(out[0], chunk, sizeof chunk);
    // Zero means every writer closed the pipe; an error also ends the loop as finished.
    if (got <= 0) {
      ended = true;
      break;
    }
    result.out.append(chunk, static_cast<std::size_t>(got));
  }
  close(out[0]);
  // Killing on timeout keeps waitpid from blocking.
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (ended && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

TEST(CrashReportProgram, PrintsTheReportBesideItAndFailsWithoutOne) {
  const testing_support::TempDir scratch;
  const fs::path& folder = scratch.Path();
  const fs::path program = folder / "KelCrashReport";
  // The scratch folder holds no report yet, so the first run exits with 1.
  fs::copy_file(KEL_CRASH_REPORT_PATH, program);

  const Output none = RunPrint(program, "KelLuventoEditor");
  EXPECT_EQ(none.exitCode, 1);

  const std::string report = "KelLuventoEditor caused an Access Violation (0x0000000b) \r\n\r\n===== [end of ERRORLOG.TXT] =====\r\n";
  std::ofstream(folder / "ERRORLOG.TXT", std::ios::binary) << report;
  // The quoted name must still find the report, and the output must match it byte for byte,
  // carriage returns included.
  const Output shown = RunPrint(program, "\"KelLuventoEditor\"");
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(shown.out, report);
}

}  // namespace
