#pragma once
// The running number of archived messages: one counter for the whole process, across
// all archive files and projects, starting at 0.
#include <atomic>
#include <cstdint>

class ArchiveCounter {
 public:
  // The number for the next archived message; the counter moves on by one.
  static std::uint32_t Take() { return value_.fetch_add(1); }
  // The number the next message will get, without taking it.
  static std::uint32_t Peek() { return value_.load(); }

 private:
  static inline std::atomic<std::uint32_t> value_{0};
};
