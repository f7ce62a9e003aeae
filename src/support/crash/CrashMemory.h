#pragma once
// Reads the process's own memory through /proc/self/mem, so that an address that is not
// mapped (a wild instruction pointer, the end of the stack) gives a short read instead of
// a second fault inside the crash handler.
#include <cstddef>
#include <cstdint>

class CCrashMemory {
 public:
  CCrashMemory();
  ~CCrashMemory();
  CCrashMemory(const CCrashMemory&) = delete;
  CCrashMemory& operator=(const CCrashMemory&) = delete;

  // Copies up to length bytes from address; returns how many could be read from the start.
  std::size_t Read(std::uint64_t address, void* into, std::size_t length) const;
  // address itself when it is readable, else the first readable page boundary above it
  // within reach bytes, else address. After a stack overflow the stack pointer lies a
  // page or two below the stack.
  std::uint64_t ReadableFrom(std::uint64_t address, std::uint64_t reach, std::uint64_t pageSize) const;

 private:
  int fd_;
};
