/*
 * Reads the registers of a signal's ucontext for x86-64 or AArch64, chosen at compile time. Each
 * accessor gives 0, nullptr or -1 when the context is null or the machine lacks the value, so the
 * crash writers need no checks of their own.
 */
#include "support/crash/CrashContext.h"

#if !defined(__x86_64__) && !defined(__aarch64__)
#error "The crash handler knows the registers of x86-64 and AArch64 only"
#endif

std::uint64_t CCrashContext::InstructionPointer() const {
  if (!context_) return 0;
#if defined(__x86_64__)
  return static_cast<std::uint64_t>(context_->uc_mcontext.gregs[REG_RIP]);
#else
  return context_->uc_mcontext.pc;
#endif
}

std::uint64_t CCrashContext::StackPointer() const {
  if (!context_) return 0;
#if defined(__x86_64__)
  return static_cast<std::uint64_t>(context_->uc_mcontext.gregs[REG_RSP]);
#else
  return context_->uc_mcontext.sp;
#endif
}

std::uint32_t CCrashContext::CodeSegment() const {
#if defined(__x86_64__)
  // The low 16 bits of this slot hold CS; GS and FS lie above them.
  if (context_) return static_cast<std::uint32_t>(context_->uc_mcontext.gregs[REG_CSGSFS] & 0xffff);
#endif
  return 0;
}

int CCrashContext::AccessWasWrite() const {
#if defined(__x86_64__)
  // Trap 14 is the page fault; bit 1 of its error code is set for a write.
  if (context_ && context_->uc_mcontext.gregs[REG_TRAPNO] == 14) return (context_->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
#endif
  // AArch64 always lands here, as do x86-64 traps other than the page fault.
  return -1;
}

const void* CCrashContext::GeneralRegisters(std::size_t& bytes) const {
  bytes = 0;
  if (!context_) return nullptr;
#if defined(__x86_64__)
  // 23 slots of 8 bytes: 184 bytes.
  bytes = sizeof context_->uc_mcontext.gregs;
  return context_->uc_mcontext.gregs;
#else
  // x0..x30, sp, pc, pstate: the leading fields of the machine context after fault_address.
  bytes = sizeof context_->uc_mcontext.regs + 3 * sizeof(std::uint64_t);
  return context_->uc_mcontext.regs;
#endif
}

const void* CCrashContext::FloatingPointState(std::size_t& bytes) const {
  bytes = 0;
#if defined(__x86_64__)
  if (context_ && context_->uc_mcontext.fpregs) {
    // The FXSAVE area, 512 bytes.
    bytes = sizeof *context_->uc_mcontext.fpregs;
    return context_->uc_mcontext.fpregs;
  }
#endif
  return nullptr;
}

const char* CCrashContext::MachineName() {
#if defined(__x86_64__)
  return "x86_64";
#else
  return "aarch64";
#endif
}
