#pragma once
// The message lists of the service without windows: every message becomes one line on
// standard output, "Luvento: " or "System: " in front, flushed at once so that the
// journal of a service manager shows it as it happens. When standard output is the
// journal, each line carries its priority (red lines are errors, "journalctl -p err").
//
// The suite's trace log is shared by all its programs and small (four files of 100 kB):
// it takes the System lines and the red lines only, not the box traffic. A red line
// repeated within a minute of its first is counted instead of written; when the minute is
// over the count follows as one line ("... (N more within a minute)"). A building
// with dead boxes would otherwise push everything else out of it within seconds.
//
// Standard output may stop taking lines (a full disk under a redirection, a pipe whose
// reader ended): the trace says so once, counts the lines lost, and says how many when
// standard output takes lines again or at the end.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "model/LuventoBoxHost.h"
#include "platform/Clock.h"

class CLuventoConsoleMessages final : public ILuventoMessageOutput {
 public:
  // How long a red line's repeats stay out of the trace.
  static constexpr std::uint64_t kRepeatWindowMs = 60000;
  // Different red lines counted at once; past this, a new one is written every time.
  static constexpr std::size_t kCountedLines = 4096;

  explicit CLuventoConsoleMessages(std::FILE* out = stdout, const IClock& clock = SystemClock::Instance());
  // The counts still open go into the trace now (at the end, while the trace is there),
  // and the number of lines standard output did not take.
  void WriteRepeatCounts();

  void AddLuventoMessage(const std::string& text, COLORREF colour) override;
  void AddSystemMessage(const std::string& text, COLORREF colour) override;

 private:
  void Line(const char* list, const std::string& text, COLORREF colour);
  // One line in one write; a line that could not be written whole is counted as lost.
  void Print(const std::string& line);
  void Trace(const std::string& line, bool failure);
  // Writes the counts of the minutes over by then (all of them without a time).
  void CloseRepeatWindows(const FileTime* now);

  std::FILE* out_;
  const IClock& clock_;
  bool journal_;
  std::uint64_t lostLines_ = 0;  // since standard output last took a line
  std::mutex mutex_;  // sequences and the gateway's reports may come from other threads
  // Red lines of the last minute and how often each came again; their minutes in the order
  // they began.
  std::map<std::string, std::uint64_t> repeats_;
  std::deque<std::pair<FileTime, std::string>> windows_;
};
