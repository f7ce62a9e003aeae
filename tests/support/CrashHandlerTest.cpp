/*
 * Tests the parts a crash report is built from, each on its own. These are a fixed-capacity text
 * builder for numbers and dates, and a buffer that writes report text to a file descriptor in
 * large pieces. They also include a parser for /proc/self/maps lines with a walk over the live
 * map, and the description chosen for a signal and its code. The rest are the search for the first
 * readable page above a fault address, the choice of the report folder, and the paths gathered
 * from the environment and /proc/self/exe. Tests that need files make their own scratch
 * directories.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ReadFile.h"
#include "TempDir.h"
#include "support/crash/CrashFacts.h"
#include "support/crash/CrashFolder.h"
#include "support/crash/CrashMaps.h"
#include "support/crash/CrashMemory.h"
#include "support/crash/CrashReportBuffer.h"
#include "support/crash/CrashSignal.h"
#include "support/crash/CrashText.h"

namespace fs = std::filesystem;

namespace {

using ScratchDir = testing_support::TempDir;
using testing_support::ReadFile;

// The size check keeps compare from starting before the text; an empty tail always matches.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// ---------------------------------------------------------------- pieces of the report

TEST(CrashText, FormatsNumbersAndDatesWithoutTheCLibrary) {
  CCrashText t;
  // A width pads with spaces on the left, or on the right when the third argument is true, so 7 at
  // width 4 gives "   7" and "7   ".
  t.AddDec(-42).AddChar('|').AddDec(7, 4).AddChar('|').AddDec(7, 4, true).AddChar('|');
  // INT64_MIN is written in full. AddHex pads with zeros up to the width but never cuts a longer
  // value, so 0xbeef gives 0000beef and the 64-bit value keeps all 16 digits.
  t.AddDec(INT64_MIN).AddChar('|').AddHex(0xbeef, 8).AddChar('|').AddHex(0x123456789abcdef0ULL, 8);
  EXPECT_STREQ(t.Data(), "-42|   7|7   |-9223372036854775808|0000beef|123456789abcdef0");

  const std::pair<std::int64_t, const char*> dates[] = {
      {0, "1/1/1970 00:00:00"},
      {951825599, "2/29/2000 11:59:59"},   // leap day of a century year
      {1735689599, "12/31/2024 23:59:59"},
      {-1, "12/31/1969 23:59:59"},
  };
  // Seconds are read as UTC and written as month/day/year with a 24-hour time, so 0 is the epoch
  // and -1 is the second before it. Clear empties the builder between cases.
  for (const auto& [seconds, text] : dates) {
    t.Clear();
    EXPECT_STREQ(t.AddDateTime(seconds).Data(), text) << seconds;
  }
}

TEST(CrashText, CutsOffWhatDoesNotFit) {
  CCrashText t;
  const std::string longText(CCrashText::kCapacity + 100, 'x');
  // The builder receives 100 characters past capacity and then more, and the text stops exactly at
  // kCapacity while staying terminated.
  t.Add(longText.c_str()).Add("more");
  EXPECT_EQ(t.Size(), CCrashText::kCapacity);
  EXPECT_EQ(std::strlen(t.Data()), CCrashText::kCapacity);
}

TEST(CrashReportBuffer, WritesOnlyWhenMoreThan7168CharactersWaitAndAtTheEnd) {
  ScratchDir dir;
  const fs::path file = dir.Path() / "report";
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  CCrashReportBuffer buffer(fd);
  const std::string piece(1024, 'a');
  // Seven pieces of 1024 make exactly 7168 characters and stay waiting. The single "b" makes 7169,
  // which go out together.
  for (int i = 0; i < 7; ++i) buffer.Append(piece.data(), piece.size());  // exactly 7168
  EXPECT_EQ(fs::file_size(file), 0u);
  buffer.Append("b", 1);
  EXPECT_EQ(fs::file_size(file), 7169u);
  EXPECT_EQ(buffer.Waiting(), 0u);
  // The 4 tail characters wait until Flush, taking the file from 7169 to 7173 bytes.
  buffer.Append("tail", 4);
  EXPECT_EQ(fs::file_size(file), 7169u);
  buffer.Flush();
  EXPECT_EQ(fs::file_size(file), 7173u);
  // A piece longer than the buffer goes out whole, after what was waiting.
  buffer.Append("x", 1);
  const std::string huge(40000, 'h');
  // Being larger than the buffer, the 40000 characters are written straight after the waiting "x",
  // so the file ends in "tailx" followed by them.
  buffer.Append(huge.data(), huge.size());
  EXPECT_EQ(fs::file_size(file), 7173u + 1 + 40000);
  close(fd);
  EXPECT_TRUE(EndsWith(ReadFile(file), "tailx" + huge));
}

TEST(CrashMaps, ParsesTheLinesOfTheMemoryMap) {
  struct Case {
    const char* line;
    std::uint64_t start, end, inode;
    const char* perms;
    const char* path;
  };
  // The cases cover a path containing spaces, a path after column padding, and a line whose path
  // column holds only a trailing space.
  const Case cases[] = {
      {"55d0c0a00000-55d0c0a21000 r-xp 00002000 08:01 1311 /usr/bin/Kel Luvento Editor", 0x55d0c0a00000, 0x55d0c0a21000,
       1311, "r-xp", "/usr/bin/Kel Luvento Editor"},
      {"7ffc1d2e0000-7ffc1d301000 rw-p 00000000 00:00 0                          [stack]", 0x7ffc1d2e0000,
       0x7ffc1d301000, 0, "rw-p", "[stack]"},
      {"7f0000000000-7f0000021000 rw-p 00000000 00:00 0 ", 0x7f0000000000, 0x7f0000021000, 0, "rw-p", ""},
  };
  for (const Case& c : cases) {
    CrashMapping m;
    ASSERT_TRUE(CCrashMaps::Parse(c.line, std::strlen(c.line), m)) << c.line;
    EXPECT_EQ(m.start, c.start);
    EXPECT_EQ(m.end, c.end);
    EXPECT_EQ(m.inode, c.inode);
    EXPECT_STREQ(m.perms, c.perms);
    EXPECT_EQ(std::string(m.path, m.pathLength), c.path);
  }
  CrashMapping m;
  // A line without the map's columns is refused.
  EXPECT_FALSE(CCrashMaps::Parse("not a map line", 14, m));

  // The live map holds this test program with an executable mapping.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  bool found = false;
  // Position 2 of perms is the execute flag, as in r-xp. The callback returns false once the test
  // program's executable mapping has been seen.
  EXPECT_TRUE(CCrashMaps::ForEach([&](const CrashMapping& mapping) {
    found = found || (mapping.perms[2] == 'x' && std::string(mapping.path, mapping.pathLength) == self);
    return !found;
  }));
  EXPECT_TRUE(found);
}

TEST(CrashSignal, DescriptionFollowsSignalAndCode) {
  struct Case {
    int signal, code;
    std::uint64_t address;
    const char* description;
  };
  // A fixed stack pointer lets the fault addresses below be placed relative to it.
  const std::uint64_t sp = 0x7ffc00100000;
  // A SEGV_MAPERR address is a stack overflow only just below the stack pointer. Addresses 8 and
  // 60000 bytes below count, 200000 below does not, and SEGV_ACCERR stays an access violation.
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, 0x10, "an Access Violation"},
      {SIGSEGV, SEGV_ACCERR, 0x401000, "an Access Violation"},
      {SIGSEGV, SEGV_MAPERR, sp - 8, "a Stack Overflow"},
      {SIGSEGV, SEGV_MAPERR, sp - 60000, "a Stack Overflow"},
      {SIGSEGV, SEGV_MAPERR, sp - 200000, "an Access Violation"},
      {SIGBUS, BUS_ADRALN, 0x11, "a Datatype Misalignment"},
      {SIGBUS, BUS_ADRERR, 0x7f0000000000, "an In Page Error"},
      {SIGILL, ILL_ILLOPN, 0, "an Illegal Instruction"},
      {SIGILL, ILL_PRVOPC, 0, "a Privileged Instruction"},
      {SIGFPE, FPE_INTDIV, 0, "an Integer Divide by Zero"},
      {SIGFPE, FPE_INTOVF, 0, "an Integer Overflow"},
      {SIGFPE, FPE_FLTDIV, 0, "a Float Divide by Zero"},
      {SIGFPE, FPE_FLTINV, 0, "a Float Invalid Operation"},
      {SIGFPE, FPE_FLTSUB, 0, "a Array Bounds Exceeded"},
      {SIGABRT, SI_TKILL, 0, "an Unknown exception type"},
  };
  for (const Case& c : cases) {
    siginfo_t info{};
    info.si_signo = c.signal;
    info.si_code = c.code;
    info.si_addr = reinterpret_cast<void*>(c.address);
    EXPECT_STREQ(CCrashSignal::Description(info, sp), c.description) << c.signal << "/" << c.code;
  }
}

// An overflowed stack: an unmapped page below two readable ones (a PROT_NONE page would not
// do: /proc/self/mem reads it). The stack pointer may lie below the stack or exactly on its
// first byte.
TEST(CrashMemory, ReadableFromFindsTheFirstReadablePageOfAnOverflowedStack) {
  const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  // Three pages are mapped and the lowest is unmapped again. That leaves guard with no mapping and
  // stack at the start of two readable pages above it.
  ASSERT_EQ(munmap(map, page), 0);
  const auto guard = reinterpret_cast<std::uint64_t>(map), stack = guard + page;
  struct Case {
    std::uint64_t address, reach, expected;
  };
  // reach limits how far above the address the search may look. From guard + 8 with page - 16 it
  // stops at guard + page - 8, short of stack, so the address comes back unchanged.
  const Case cases[] = {
      {stack + 200, page, stack + 200},  // readable: itself
      {stack, page, stack},              // on the page boundary: itself
      {stack - 8, page, stack},          // in the guard: the next page
      {guard, page, stack},
      {guard + 8, page - 16, guard + 8},  // the next page out of reach: itself
  };
  const CCrashMemory memory;
  for (const Case& c : cases)
    EXPECT_EQ(memory.ReadableFrom(c.address, c.reach, page), c.expected) << std::hex << c.address - guard;
  // Only the two pages still mapped are released.
  munmap(reinterpret_cast<void*>(stack), 2 * page);
}

TEST(CrashFolder, ProgramFolderWhenWritableElseTheStateFolder) {
  ScratchDir dir;
  CCrashFacts facts;
  std::strcpy(facts.programFolder, dir.Path().c_str());
  const std::string state = (dir.Path() / "state/KelC/Crash").string();
  std::strcpy(facts.stateFolder, state.c_str());
  char out[PATH_MAX];
  // The program folder is writable, so it is chosen and the state folder is not made.
  ASSERT_TRUE(CCrashFolder::Choose(facts, out, sizeof out, true));
  EXPECT_EQ(std::string(out), dir.Path().string());
  EXPECT_FALSE(fs::exists(state));

  // A folder that does not exist stands for one we may not write (this runs as root too).
  std::strcpy(facts.programFolder, (dir.Path() / "missing").c_str());
  // With the last argument false, the state folder is chosen but not created; with true it is
  // created with owner-only permissions.
  ASSERT_TRUE(CCrashFolder::Choose(facts, out, sizeof out, false));
  EXPECT_EQ(std::string(out), state);
  EXPECT_FALSE(fs::exists(state));
  ASSERT_TRUE(CCrashFolder::Choose(facts, out, sizeof out, true));
  ASSERT_TRUE(fs::is_directory(state));
  EXPECT_EQ(fs::status(state).permissions() & fs::perms::all, fs::perms::owner_all);

  // With no writable program folder and no state folder, no folder is chosen.
  facts.stateFolder[0] = 0;  // no home to fall back on
  EXPECT_FALSE(CCrashFolder::Choose(facts, out, sizeof out, true));
}

TEST(CrashFacts, StateFolderFollowsXdgStateHomeThenHome) {
  // The caller's XDG_STATE_HOME and HOME are saved first and restored at the end, because Gather
  // reads the process environment.
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const std::string keep = savedState ? savedState : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  CCrashFacts facts;
  setenv("XDG_STATE_HOME", "/tmp/kel-state", 1);
  CCrashFacts::Gather(facts, "x");
  EXPECT_STREQ(facts.stateFolder, "/tmp/kel-state/KelC/Crash");
  // A relative XDG_STATE_HOME is ignored, and the .local/state folder under HOME is used instead.
  setenv("XDG_STATE_HOME", "relative/ignored", 1);
  setenv("HOME", "/home/kel", 1);
  CCrashFacts::Gather(facts, "x");
  EXPECT_STREQ(facts.stateFolder, "/home/kel/.local/state/KelC/Crash");
  // The program path, the program name and the KelCrashReport path beside the program all come
  // from the /proc/self/exe link.
  EXPECT_EQ(std::string(facts.programPath), fs::read_symlink("/proc/self/exe").string());
  EXPECT_STREQ(facts.programName, fs::read_symlink("/proc/self/exe").filename().c_str());
  EXPECT_EQ(std::string(facts.reporterPath), (fs::read_symlink("/proc/self/exe").parent_path() / "KelCrashReport").string());
  if (savedState) setenv("XDG_STATE_HOME", keep.c_str(), 1);
  else unsetenv("XDG_STATE_HOME");
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
