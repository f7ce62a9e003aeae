#pragma once
// Names and descriptions of the fatal signals the crash handler catches. The description
// of the report's first line is chosen from the signal and its code, in the words the
// suite's crash reports have always used.
#include <signal.h>

#include <cstdint>

class CCrashSignal {
 public:
  // stackPointer tells a stack overflow from other access violations: the fault lies just
  // beyond the interrupted stack pointer.
  static const char* Description(const siginfo_t& info, std::uint64_t stackPointer);
  static const char* Name(int signal);                // "SIGSEGV"
  static const char* CodeName(int signal, int code);  // "SEGV_MAPERR", "" when not known
  // The exception code of the report's first line: the signal number.
  static std::uint32_t ExceptionCode(const siginfo_t& info) { return static_cast<std::uint32_t>(info.si_signo); }
  static bool IsAccessViolation(const siginfo_t& info);
};
