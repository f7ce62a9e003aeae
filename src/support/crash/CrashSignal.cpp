/*
 * Turns a siginfo_t into the words of a crash report. Description picks the phrase from the signal
 * and its code, using the interrupted stack pointer to tell a stack overflow from another unmapped
 * access. Name and CodeName give the symbolic names, and CodeName answers an empty text for codes
 * it does not know.
 */
#include "support/crash/CrashSignal.h"

namespace {

constexpr const char* kUnknown = "an Unknown exception type";
// How far below the stack pointer a fault still counts as running off the stack (a big
// frame touches its far end first).
constexpr std::uint64_t kStackOverflowReach = 64 * 1024;

}  // namespace

bool CCrashSignal::IsAccessViolation(const siginfo_t& info) {
  // Only the two kernel-reported SIGSEGV codes count; a SIGSEGV sent with kill or tgkill carries
  // SI_USER or SI_TKILL instead.
  return info.si_signo == SIGSEGV && (info.si_code == SEGV_MAPERR || info.si_code == SEGV_ACCERR);
}

const char* CCrashSignal::Description(const siginfo_t& info, std::uint64_t stackPointer) {
  switch (info.si_signo) {
    case SIGSEGV: {
      const auto address = reinterpret_cast<std::uint64_t>(info.si_addr);
      // A missing page from 64 KiB below the stack pointer to one page above it counts as an
      // overflow: with the stack pointer at 0x70000000, a fault at 0x6fff0000 is a Stack Overflow
      // and one at 0x6ffe0000 an Access Violation; SEGV_ACCERR never is.
      if (info.si_code == SEGV_MAPERR && address < stackPointer + 4096 && address + kStackOverflowReach >= stackPointer)
        return "a Stack Overflow";
      return "an Access Violation";
    }
    case SIGBUS:
      if (info.si_code == BUS_ADRALN) return "a Datatype Misalignment";
      // A mapped file's page that could not be read in.
      if (info.si_code == BUS_ADRERR || info.si_code == BUS_OBJERR) return "an In Page Error";
      return kUnknown;
    case SIGILL:
      // Only a privileged opcode or register is told apart; every other SIGILL code reads as an
      // illegal instruction.
      if (info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG) return "a Privileged Instruction";
      return "an Illegal Instruction";
    case SIGFPE:
      switch (info.si_code) {
        case FPE_INTDIV: return "an Integer Divide by Zero";
        case FPE_INTOVF: return "an Integer Overflow";
        case FPE_FLTDIV: return "a Float Divide by Zero";
        case FPE_FLTOVF: return "a Float Overflow";
        case FPE_FLTUND: return "a Float Underflow";
        case FPE_FLTRES: return "a Float Inexact Result";
        case FPE_FLTINV: return "a Float Invalid Operation";
        case FPE_FLTSUB: return "a Array Bounds Exceeded";
        default: return kUnknown;
      }
    default:
      return kUnknown;
  }
}

const char* CCrashSignal::Name(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

const char* CCrashSignal::CodeName(int signal, int code) {
  // Codes from kill, tgkill or sigqueue are the same for every signal and are answered first; the
  // kernel's own codes reuse small numbers under each signal (SEGV_MAPERR and BUS_ADRALN are both
  // 1), so those are looked up per signal below.
  switch (code) {
    case SI_USER: return "SI_USER";
    case SI_TKILL: return "SI_TKILL";
    case SI_QUEUE: return "SI_QUEUE";
    default: break;
  }
  switch (signal) {
    case SIGSEGV:
      if (code == SEGV_MAPERR) return "SEGV_MAPERR";
      if (code == SEGV_ACCERR) return "SEGV_ACCERR";
      break;
    case SIGBUS:
      if (code == BUS_ADRALN) return "BUS_ADRALN";
      if (code == BUS_ADRERR) return "BUS_ADRERR";
      if (code == BUS_OBJERR) return "BUS_OBJERR";
      break;
    case SIGILL:
      switch (code) {
        case ILL_ILLOPC: return "ILL_ILLOPC";
        case ILL_ILLOPN: return "ILL_ILLOPN";
        case ILL_ILLADR: return "ILL_ILLADR";
        case ILL_ILLTRP: return "ILL_ILLTRP";
        case ILL_PRVOPC: return "ILL_PRVOPC";
        case ILL_PRVREG: return "ILL_PRVREG";
        case ILL_COPROC: return "ILL_COPROC";
        case ILL_BADSTK: return "ILL_BADSTK";
        default: break;
      }
      break;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return "FPE_INTDIV";
        case FPE_INTOVF: return "FPE_INTOVF";
        case FPE_FLTDIV: return "FPE_FLTDIV";
        case FPE_FLTOVF: return "FPE_FLTOVF";
        case FPE_FLTUND: return "FPE_FLTUND";
        case FPE_FLTRES: return "FPE_FLTRES";
        case FPE_FLTINV: return "FPE_FLTINV";
        case FPE_FLTSUB: return "FPE_FLTSUB";
        default: break;
      }
      break;
    default:
      break;
  }
  return "";
}
