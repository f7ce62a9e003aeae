#pragma once
// "CRASH.DMP": the crashed thread's registers, its stack memory, the code around the
// faulting instruction and the memory map, as typed records (docs/crash-dump.md).
//
//   file    = header record* end
//   header  = "KELCDUMP" (8 bytes), u32 version (1), u32 header size (16)
//   record  = u32 type, u32 reserved (0), u64 payload length, payload, zeros to a multiple of 8
//   end     = a record of type 0 with no payload
//
// Numbers are in the machine's byte order (little-endian on x86-64 and AArch64). Types:
//   1 signal:     u32 signal, i32 code, i32 errno, u32 pid, u32 thread id, u32 reserved,
//                 u64 fault address, u64 instruction pointer, u64 stack pointer,
//                 i64 time (seconds since 1970, UTC), char[16] machine ("x86_64", zero-padded)
//   2 registers:  the general registers as <sys/ucontext.h> orders them (x86-64: gregs,
//                 23 u64 from REG_R8 to REG_CR2; AArch64: x0..x30, sp, pc, pstate)
//   3 fp state:   x86-64 only: the 512-byte FXSAVE area
//   4 memory:     u64 address, then the bytes read from there; the first is the stack
//                 from 128 bytes below the stack pointer (from the first readable page
//                 boundary above it when that is not mapped, after a stack overflow), the second
//                 the code around the instruction pointer
//   5 memory map: the text of /proc/self/maps
// A reader skips types it does not know.
#include <signal.h>

#include <cstddef>
#include <cstdint>

#include "support/crash/CrashContext.h"

class CCrashMemory;

class CCrashDumpWriter {
 public:
  static constexpr const char* kFileName = "CRASH.DMP";
  static constexpr std::uint32_t kVersion = 1;
  enum RecordType : std::uint32_t { kEnd = 0, kSignal = 1, kRegisters = 2, kFpState = 3, kMemory = 4, kMemoryMap = 5 };
  static constexpr std::uint64_t kStackBytes = 64 * 1024;  // from the stack pointer up
  static constexpr std::uint64_t kRedZone = 128;           // below it, still the frame's
  static constexpr std::uint64_t kCodeBytes = 256;         // around the instruction pointer

  CCrashDumpWriter(int fd, const CCrashMemory& memory, std::uint64_t pageSize)
      : fd_(fd), memory_(memory), pageSize_(pageSize) {}

  void Write(const siginfo_t& info, const CCrashContext& context, int savedErrno);

 private:
  void Begin(std::uint32_t type);
  void Append(const void* bytes, std::size_t length);
  void End();
  void WriteMemory(std::uint64_t address, std::uint64_t length);
  void WriteMemoryMap();

  int fd_;
  const CCrashMemory& memory_;
  std::uint64_t pageSize_;
  std::uint64_t recordAt_ = 0;   // file offset of the open record's header
  std::uint64_t payload_ = 0;    // bytes of its payload so far
  std::uint64_t offset_ = 0;     // bytes in the file
  bool failed_ = false;
};
