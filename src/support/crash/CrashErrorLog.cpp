/*
 * Builds the text error report inside the signal handler: each Write step adds lines to the fixed
 * text_ buffer, and Put hands them to the report buffer, which Write flushes at the end. The
 * sections go in a fixed order: head, system, memory figures, instruction bytes, stack, modules.
 * Facts gathered at start stand in for calls the handler may not make, and /proc files and the
 * memory map are read directly.
 */
#include "support/crash/CrashErrorLog.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include "support/crash/CrashFacts.h"
#include "support/crash/CrashMaps.h"
#include "support/crash/CrashMemory.h"
#include "support/crash/CrashSignal.h"

namespace {

// A minimum width for AddHex, so shorter values are zero-padded to eight digits.
constexpr int kAddressDigits = 8;  // at least; a 64-bit address shows all its digits
constexpr std::uint64_t kStackOverflowReach = 64 * 1024;

// True only when all of prefix fits within length and matches; an empty prefix always matches.
bool StartsWith(const char* text, std::size_t length, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= length || text[i] != prefix[i]) return false;
  return true;
}

// Reads a small /proc file whole into the buffer, zero-terminated; its length.
std::size_t ReadProcFile(const char* path, char* buffer, std::size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t used = 0;
  // One byte stays free for the terminator; a longer file is cut at size - 1 bytes.
  while (used + 1 < size) {
    const ssize_t got = read(fd, buffer + used, size - 1 - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used += static_cast<std::size_t>(got);
  }
  close(fd);
  buffer[used] = 0;
  return used;
}

// The number after "name:" in a /proc file of "name: value kB" lines; -1 when absent.
std::int64_t ProcValue(const char* text, std::size_t length, const char* name) {
  for (std::size_t i = 0; i < length; ++i) {
    // Names match only at the start of a line.
    if (i != 0 && text[i - 1] != '\n') continue;
    if (!StartsWith(text + i, length - i, name)) continue;
    std::size_t p = i + CrashTextLength(name);
    while (p < length && (text[p] == ' ' || text[p] == '\t')) ++p;
    std::int64_t value = 0;
    // Only the leading digits count, so the unit is ignored; a name followed by no digits yields
    // 0.
    for (; p < length && text[p] >= '0' && text[p] <= '9'; ++p) value = value * 10 + (text[p] - '0');
    return value;
  }
  return -1;
}

std::int64_t LocalNow(const CCrashFacts& facts) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  // The offset is the one taken at start, so a daylight-saving change since then is not applied.
  return static_cast<std::int64_t>(now.tv_sec) + facts.utcOffsetSeconds;
}

char Printable(unsigned char c) { return c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '.'; }

}  // namespace

void CCrashErrorLog::Put() {
  out_->Append(text_.Data(), text_.Size());
  text_.Clear();
}

void CCrashErrorLog::Write(int fd, const CCrashMemory& memory) {
  // The buffer lives on this frame; out_ is cleared before returning, so it never points at the
  // buffer afterwards.
  CCrashReportBuffer buffer(fd);
  out_ = &buffer;
  WriteHead();
  WriteSystem();
  WriteMemoryFigures();
  WriteInstructionBytes(memory);
  WriteStack(memory);
  WriteModules();
  // Both Put and Flush must still run for this closing line to reach the file.
  text_.Add("\r\n===== [end of ").Add(kFileName).Add("] =====\r\n");
  Put();
  buffer.Flush();
  out_ = nullptr;
}

void CCrashErrorLog::WriteHead() {
  const std::uint64_t ip = context_.InstructionPointer();
  // Stays "Unknown" when no mapping holds ip or the one that does has no path.
  char module[4096 + 1] = "Unknown";
  CCrashMaps::ForEach([&](const CrashMapping& m) {
    if (!m.Holds(ip)) return true;
    if (m.pathLength) {
      const std::size_t n = m.pathLength < sizeof module - 1 ? m.pathLength : sizeof module - 1;
      for (std::size_t i = 0; i < n; ++i) module[i] = m.path[i];
      module[n] = 0;
    }
    return false;
  });
  text_.Add(facts_.programName).Add(" caused ").Add(CCrashSignal::Description(info_, context_.StackPointer()));
  text_.Add(" (0x").AddHex(CCrashSignal::ExceptionCode(info_), 8).Add(") \r\nin module ").Add(module);
  text_.Add(" at ").AddHex(context_.CodeSegment(), 4).AddChar(':').AddHex(ip, kAddressDigits).Add(".\r\n\r\n");
  Put();
  text_.Add("Exception handler called in ").Add(location_).Add(".\r\n");
  text_.Add("Error occurred at ").AddDateTime(LocalNow(facts_)).Add(".\r\n");
  text_.Add(facts_.programPath).Add(", run by ").Add(facts_.userName).Add(".\r\n");
  Put();
  // The signal itself, which the description alone does not always name.
  text_.Add("Signal ").Add(CCrashSignal::Name(info_.si_signo)).Add(" (").AddDec(info_.si_signo).Add("), code ");
  const char* codeName = CCrashSignal::CodeName(info_.si_signo, info_.si_code);
  // An empty name leaves only the number in parentheses.
  if (*codeName) text_.Add(codeName).AddChar(' ');
  text_.AddChar('(').AddDec(info_.si_code).Add("), address 0x");
  text_.AddHex(reinterpret_cast<std::uint64_t>(info_.si_addr), kAddressDigits).Add(".\r\n");
  Put();
}

void CCrashErrorLog::WriteSystem() {
  struct utsname system {};
  const bool known = uname(&system) == 0;
  // If uname fails, fixed words replace the system's names and the release is left empty.
  text_.Add("Operating system:  ").Add(known ? system.sysname : "unknown Linux version").Add(" (");
  text_.Add(known ? system.release : "").Add(").\r\n");
  text_.AddDec(facts_.processors).Add(" processor(s), type ").Add(known ? system.machine : "unknown").Add(".\r\n");
  Put();
}

void CCrashErrorLog::WriteMemoryFigures() {
  char proc[8192];
  std::size_t length = ReadProcFile("/proc/meminfo", proc, sizeof proc);
  const std::int64_t totalKb = ProcValue(proc, length, "MemTotal:");
  std::int64_t availableKb = ProcValue(proc, length, "MemAvailable:");
  // Where MemAvailable: is absent, MemFree: stands in.
  if (availableKb < 0) availableKb = ProcValue(proc, length, "MemFree:");
  const std::int64_t swapKb = ProcValue(proc, length, "SwapTotal:");
  const std::int64_t swapFreeKb = ProcValue(proc, length, "SwapFree:");
  length = ReadProcFile("/proc/self/status", proc, sizeof proc);
  const std::int64_t usedVirtualKb = ProcValue(proc, length, "VmSize:");

  // The user address space reaches to the power of two above the highest mapping (the
  // stack lies at its top), unless the address-space limit is smaller.
  std::uint64_t highest = 0;
  CCrashMaps::ForEach([&](const CrashMapping& m) {
    if (m.end > highest && !StartsWith(m.path, m.pathLength, "[vsyscall]")) highest = m.end;
    return true;
  });
  std::uint64_t addressSpace = 1;
  while (addressSpace < highest && addressSpace < (std::uint64_t{1} << 62)) addressSpace <<= 1;
  // A limit of 0 means none and leaves the power of two.
  if (facts_.addressSpaceLimit && facts_.addressSpaceLimit < addressSpace) addressSpace = facts_.addressSpaceLimit;
  const std::int64_t addressSpaceMb = static_cast<std::int64_t>(addressSpace >> 20);
  const std::int64_t usedVirtualMb = usedVirtualKb > 0 ? usedVirtualKb / 1024 : 0;

  // Example: 16,000,000 kB total and 4,000,000 available give 75; a missing total gives 0.
  const std::int64_t inUse = totalKb > 0 && availableKb >= 0 ? (totalKb - availableKb) * 100 / totalKb : 0;
  text_.AddDec(inUse).Add("% memory in use.\r\n");
  // A missing figure is -1, which integer division turns into 0 MB.
  text_.AddDec(totalKb / 1024).Add(" MBytes physical memory.\r\n");
  text_.AddDec(availableKb / 1024).Add(" MBytes physical memory free.\r\n");
  text_.AddDec(swapKb / 1024).Add(" MBytes paging file.\r\n");
  text_.AddDec(swapFreeKb / 1024).Add(" MBytes paging file free.\r\n");
  text_.AddDec(addressSpaceMb).Add(" MBytes user address space.\r\n");
  text_.AddDec(addressSpaceMb - usedVirtualMb).Add(" MBytes user address space free.\r\n");
  Put();

  const int write = context_.AccessWasWrite();
  // Only when the machine reports the direction, which on AArch64 it never does.
  if (CCrashSignal::IsAccessViolation(info_) && write >= 0) {
    text_.Add(write ? "Write to" : "Read from").Add(" location ");
    text_.AddHex(reinterpret_cast<std::uint64_t>(info_.si_addr), kAddressDigits).Add(" caused an access violation.\r\n");
    Put();
  }
}

void CCrashErrorLog::WriteInstructionBytes(const CCrashMemory& memory) {
  unsigned char bytes[kInstructionBytes];
  const std::size_t got = memory.Read(context_.InstructionPointer(), bytes, sizeof bytes);
  text_.Add("\r\nBytes at CS:EIP:\r\n");
  // Only the bytes actually read, up to 16, are shown.
  for (std::size_t i = 0; i < got; ++i) text_.AddHex(bytes[i], 2).AddChar(' ');
  Put();
}

void CCrashErrorLog::WriteStack(const CCrashMemory& memory) {
  constexpr int kWordsPerLine = 4;
  constexpr std::size_t kLineBytes = kWordsPerLine * sizeof(std::uint64_t);
  unsigned char stack[kStackBytes];
  // After a stack overflow the pointer lies below the stack: show its lowest page.
  const std::uint64_t sp = memory.ReadableFrom(context_.StackPointer(), kStackOverflowReach,
                                               static_cast<std::uint64_t>(facts_.pageSize));
  const std::size_t got = memory.Read(sp, stack, sizeof stack);
  text_.Add("\r\n\r\nStack:\r\n");
  Put();
  // Lines need at least one whole word. With 20 bytes read, one line shows two words and the last
  // 4 bytes are dropped; 1024 bytes give 32 lines of four words.
  for (std::size_t line = 0; line + sizeof(std::uint64_t) <= got; line += kLineBytes) {
    const std::size_t bytes = got - line < kLineBytes ? (got - line) / sizeof(std::uint64_t) * sizeof(std::uint64_t) : kLineBytes;
    text_.Add("0x").AddHex(sp + line, kAddressDigits).Add(": ");
    for (std::size_t word = 0; word < bytes; word += sizeof(std::uint64_t)) {
      std::uint64_t value = 0;
      // Byte 7 is shifted in first and ends up most significant.
      for (std::size_t b = sizeof value; b-- > 0;) value = value << 8 | stack[line + word + b];  // little-endian
      text_.AddHex(value, 16).AddChar(' ');
    }
    // The character column covers the same bytes as the words on its line.
    for (std::size_t b = 0; b < bytes; ++b) text_.AddChar(Printable(stack[line + b]));
    text_.Add("\r\n");
    Put();
  }
}

void CCrashErrorLog::WriteModules() {
  // A module is a file with an executable mapping; its consecutive mappings make up its
  // image. The pending one is written when the next line belongs to something else.
  struct Pending {
    char path[4096 + 1];
    std::uint64_t inode, start, end;
    bool executable;
    bool open;
  };
  // Zeroed, so the first mapping finds nothing open to extend or emit.
  Pending pending{};
  int number = 0;
  auto emit = [&]() {
    // A file mapped only without execute permission is not a module.
    if (!pending.open || !pending.executable) return;
    struct stat file {};
    const bool known = stat(pending.path, &file) == 0;
    text_.Add("Module ").AddDec(++number).Add("\r\n").Add(pending.path).Add("\r\n");
    text_.Add("Image Base: 0x").AddHex(pending.start, kAddressDigits);
    // The size spans from the first mapping's start to the last one's end, gaps included.
    text_.Add("  Image Size: 0x").AddHex(pending.end - pending.start, kAddressDigits).Add("\r\n");
    // ELF files carry no checksum; the time stamp is the file's modification time.
    text_.Add("Checksum:   0x").AddHex(0, 8);
    text_.Add("  Time Stamp: 0x").AddHex(known ? static_cast<std::uint64_t>(file.st_mtime) : 0, 8).Add("\r\n");
    text_.Add("File Size:  ").AddDec(known ? file.st_size : 0, 10, true).Add("  File Time:  ");
    if (known) text_.AddDateTime(static_cast<std::int64_t>(file.st_mtime) + facts_.utcOffsetSeconds);
    text_.Add("\r\n");
    Put();
  };
  CCrashMaps::ForEach([&](const CrashMapping& m) {
    // Example: a library mapped r--p, r-xp, r--p and rw-p in a row, with the same inode and path,
    // becomes one module that is executable through its second mapping.
    const bool same = pending.open && m.IsFile() && m.inode == pending.inode &&
                      m.pathLength == CrashTextLength(pending.path) && StartsWith(m.path, m.pathLength, pending.path);
    if (same) {
      pending.end = m.end;
      pending.executable = pending.executable || m.perms[2] == 'x';
      return true;
    }
    emit();
    // Any non-file mapping closes the pending one, so a file split by an anonymous mapping has its
    // later part judged on its own.
    pending.open = m.IsFile();
    if (!pending.open) return true;
    const std::size_t n = m.pathLength < sizeof pending.path - 1 ? m.pathLength : sizeof pending.path - 1;
    for (std::size_t i = 0; i < n; ++i) pending.path[i] = m.path[i];
    pending.path[n] = 0;
    pending.inode = m.inode;
    pending.start = m.start;
    pending.end = m.end;
    pending.executable = m.perms[2] == 'x';
    return true;
  });
  // The last pending file is written after the walk ends.
  emit();
}
