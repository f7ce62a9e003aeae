/*
 * Writes each Luvento and System message as one line to an output stream, with a priority prefix
 * when that stream is the journal, and copies System lines and error-coloured lines into the
 * suite's trace. Line builds the text and takes the lock; Print writes it and counts lost lines;
 * Trace and CloseRepeatWindows hold back repeated error lines through repeats_ and windows_, whose
 * entries are added and removed together.
 */
#include "app/LuventoConsoleMessages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/Colour.h"
#include "platform/WriteAll.h"
#include "support/TraceSink.h"

namespace {

// systemd names the journal's stream in JOURNAL_STREAM as "<device>:<inode>".
bool IsJournal(std::FILE* out) {
  const char* stream = std::getenv("JOURNAL_STREAM");
  struct stat st {};
  // Any missing piece (no variable, no stream, fstat failing) means not the journal, so lines get
  // no priority prefix.
  if (!stream || !out || fstat(fileno(out), &st) != 0) return false;
  // The whole string must match: with device 2049 and inode 131 the variable must read exactly
  // "2049:131".
  return std::string_view(stream) ==
         std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
             std::to_string(static_cast<unsigned long long>(st.st_ino));
}

}  // namespace

CLuventoConsoleMessages::CLuventoConsoleMessages(std::FILE* out, const IClock& clock)
    : out_(out), clock_(clock), journal_(IsJournal(out)) {}

void CLuventoConsoleMessages::AddLuventoMessage(const std::string& text, COLORREF colour) {
  Line("Luvento", text, colour);
}

void CLuventoConsoleMessages::AddSystemMessage(const std::string& text, COLORREF colour) {
  Line("System", text, colour);
}

void CLuventoConsoleMessages::Line(const char* list, const std::string& text, COLORREF colour) {
  // Only the exact error colour counts as a failure; every other colour is information.
  const bool failure = colour == colours::kError;
  const std::string line = std::string(list) + ": " + text;
  // One lock covers the write and the trace, so lines from several threads neither interleave nor
  // change the repeat maps at once.
  std::lock_guard lock(mutex_);
  // "<3>" error, "<6>" information: the journal's priorities.
  Print((journal_ ? (failure ? "<3>" : "<6>") : "") + line + "\n");
  // Luvento lines that are not red never reach the trace.
  if (failure || std::string_view(list) == "System") Trace(line, failure);
}

void CLuventoConsoleMessages::Print(const std::string& line) {
  // Straight to the descriptor: a line the C library kept back after a failed write
  // would come out later, out of its place.
  std::fflush(out_);
  if (WriteAll(fileno(out_), line) == line.size()) {
    if (lostLines_ > 0)
      KelUtil::WriteTrace("Standard output: writing again; " + std::to_string(lostLines_) + " lines were lost");
    lostLines_ = 0;
    return;
  }
  // Only the first failed line of a run writes to the trace; the later ones are only counted.
  if (lostLines_++ == 0)
    KelUtil::WriteTrace(std::string("Standard output cannot be written (") + std::strerror(errno) +
                        "); its lines are lost until it can be written again");
}

void CLuventoConsoleMessages::Trace(const std::string& line, bool failure) {
  if (!failure) {
    KelUtil::WriteTrace(line);
    return;
  }
  const FileTime now = clock_.Now();
  // Minutes that are already over are closed first, so a line whose minute has ended is written
  // again and opens a new minute.
  CloseRepeatWindows(&now);
  if (auto it = repeats_.find(line); it != repeats_.end()) {
    ++it->second;
    return;
  }
  KelUtil::WriteTrace(line);
  // Once 4096 different lines are being counted, a new line is still written but not counted, so
  // each of its repeats is written too.
  if (repeats_.size() >= kCountedLines) return;
  repeats_.emplace(line, 0);
  windows_.emplace_back(now, line);
}

void CLuventoConsoleMessages::CloseRepeatWindows(const FileTime* now) {
  const FileTime window = kRepeatWindowMs * filetime::kPerMillisecond;
  // The deque is in time order, so the loop stops at the first minute still running; a null time
  // closes them all.
  while (!windows_.empty() && (!now || *now - windows_.front().first >= window)) {
    auto it = repeats_.find(windows_.front().second);
    // A line that did not come again writes nothing more; three repeats give "<line> (3 more
    // within a minute)".
    if (it->second > 0)
      KelUtil::WriteTrace(it->first + " (" + std::to_string(it->second) + " more within a minute)");
    repeats_.erase(it);
    windows_.pop_front();
  }
}

void CLuventoConsoleMessages::WriteRepeatCounts() {
  std::lock_guard lock(mutex_);
  CloseRepeatWindows(nullptr);
  if (lostLines_ > 0) KelUtil::WriteTrace("Standard output: " + std::to_string(lostLines_) + " lines were lost");
  lostLines_ = 0;
}
