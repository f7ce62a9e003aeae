#pragma once
// The interrupted thread's registers as the kernel hands them to the signal handler.
#include <signal.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>

class CCrashContext {
 public:
  explicit CCrashContext(const void* ucontext) : context_(static_cast<const ucontext_t*>(ucontext)) {}

  std::uint64_t InstructionPointer() const;
  std::uint64_t StackPointer() const;
  std::uint32_t CodeSegment() const;  // 0 where the machine has none
  // 1 a write, 0 a read, -1 when the machine does not say (not a page fault).
  int AccessWasWrite() const;

  // The general registers in the order of the machine's <sys/ucontext.h>, for the dump.
  const void* GeneralRegisters(std::size_t& bytes) const;
  // The floating-point and vector state, or nullptr.
  const void* FloatingPointState(std::size_t& bytes) const;
  static const char* MachineName();  // the dump's architecture tag

 private:
  const ucontext_t* context_;
};
