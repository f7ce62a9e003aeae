#pragma once
// The folder of the crash files: the program's folder when the program may write there
// (a build or a per-user install), else the user's state folder "KelC/Crash" (an install
// below /usr or /opt). The handler and the crash-report program apply the same rule.
#include <cstddef>

struct CCrashFacts;

class CCrashFolder {
 public:
  // Writes the chosen folder into out (zero-terminated); create makes the state folder
  // and its parents (mode 0700) when it is chosen. Uses access and mkdir only, so the
  // crash handler may call it. False when there is no folder to use.
  static bool Choose(const CCrashFacts& facts, char* out, std::size_t size, bool create);
};
