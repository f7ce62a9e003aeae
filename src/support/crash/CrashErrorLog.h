#pragma once
// The plain-text error report "ERRORLOG.TXT": what crashed where, when and on which
// system, the bytes at the faulting instruction, the top of the stack and every loaded
// module. Written from the signal handler: every piece goes through a CCrashText and the
// report buffer, nothing allocates.
#include <signal.h>

#include <cstdint>

#include "support/crash/CrashContext.h"
#include "support/crash/CrashReportBuffer.h"
#include "support/crash/CrashText.h"

struct CCrashFacts;
class CCrashMemory;

class CCrashErrorLog {
 public:
  static constexpr const char* kFileName = "ERRORLOG.TXT";
  static constexpr int kInstructionBytes = 16;
  static constexpr int kStackBytes = 1024;

  CCrashErrorLog(const CCrashFacts& facts, const siginfo_t& info, const CCrashContext& context, const char* location)
      : facts_(facts), info_(info), context_(context), location_(location) {}

  // Writes the whole report to fd (below zero: nothing is written).
  void Write(int fd, const CCrashMemory& memory);

 private:
  void WriteHead();
  void WriteSystem();
  void WriteMemoryFigures();
  void WriteInstructionBytes(const CCrashMemory& memory);
  void WriteStack(const CCrashMemory& memory);
  void WriteModules();
  void Put();  // moves text_ into the report and clears it

  const CCrashFacts& facts_;
  const siginfo_t& info_;
  const CCrashContext& context_;
  const char* location_;
  CCrashReportBuffer* out_ = nullptr;
  CCrashText text_;
};
