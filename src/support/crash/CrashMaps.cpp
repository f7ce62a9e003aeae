/*
 * Reads /proc/self/maps in 4096-byte reads, gathers each line into a fixed buffer and hands it to
 * Parse, which fills a CrashMapping whose path and line point into that buffer. The visitor sees
 * each parsed line in turn and stops the walk by returning false. Each small reader below moves
 * the shared cursor only over what it accepts, so Parse chains them and gives up at the first
 * field out of form.
 */
#include "support/crash/CrashMaps.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads a hexadecimal field and moves past it; false when there is no digit.
bool ReadHex(const char*& p, const char* end, std::uint64_t& value) {
  value = 0;
  const char* first = p;
  for (; p < end; ++p) {
    const char c = *p;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return p != first;
}

bool ReadDec(const char*& p, const char* end, std::uint64_t& value) {
  value = 0;
  const char* first = p;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<std::uint64_t>(*p - '0');
  return p != first;
}

bool Skip(const char*& p, const char* end, char c) {
  if (p >= end || *p != c) return false;
  ++p;
  return true;
}

void SkipBlanks(const char*& p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
}

}  // namespace

bool CCrashMaps::Parse(const char* line, std::size_t length, CrashMapping& m) {
  const char* p = line;
  const char* end = line + length;
  // The reset leaves perms[4] zero, so the four letters read below form a terminated string.
  m = CrashMapping{};
  m.line = line;
  m.lineLength = length;
  if (!ReadHex(p, end, m.start) || !Skip(p, end, '-') || !ReadHex(p, end, m.end) || !Skip(p, end, ' ')) return false;
  for (int i = 0; i < 4; ++i) {
    if (p >= end) return false;
    m.perms[i] = *p++;
  }
  SkipBlanks(p, end);
  if (!ReadHex(p, end, m.offset)) return false;
  SkipBlanks(p, end);
  std::uint64_t device;
  // The device is major:minor in hex; only its form is checked, and the minor overwrites the
  // major.
  if (!ReadHex(p, end, device) || !Skip(p, end, ':') || !ReadHex(p, end, device)) return false;
  SkipBlanks(p, end);
  if (!ReadDec(p, end, m.inode)) return false;
  SkipBlanks(p, end);
  // The path is the rest of the line after the blanks: empty for anonymous memory, blanks inside a
  // file name kept.
  m.path = p;
  m.pathLength = static_cast<std::size_t>(end - p);
  return true;
}

bool CCrashMaps::ForEachRaw(Visit visit, void* context) {
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A line holds at most a path of PATH_MAX and some 80 characters before it; a longer one
  // is cut off (its path then ends early) rather than split.
  static constexpr std::size_t kLineMax = 4096 + 256;
  char line[kLineMax + 1];
  std::size_t lineSize = 0;
  char chunk[4096];
  bool go = true;
  while (go) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got && go; ++i) {
      if (chunk[i] != '\n') {
        if (lineSize < kLineMax) line[lineSize++] = chunk[i];
        continue;
      }
      // A line is handed on only at its newline, and the buffer's extra byte takes the zero even
      // for a line cut at kLineMax; the mapping points into this buffer, so it holds only during
      // visit.
      line[lineSize] = 0;
      CrashMapping mapping;
      if (Parse(line, lineSize, mapping)) go = visit(mapping, context);
      lineSize = 0;
    }
  }
  close(fd);
  return true;
}
