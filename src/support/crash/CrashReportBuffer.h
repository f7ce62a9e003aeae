#pragma once
// Collects the pieces of the error report and writes them to the file whenever more than
// 7168 characters are waiting, and once more at the end, so that a report cut short by a
// second fault still holds everything up to the last write. A descriptor below zero (the
// file could not be created) swallows the text.
#include <cstddef>

class CCrashReportBuffer {
 public:
  static constexpr std::size_t kWriteAbove = 7168;

  explicit CCrashReportBuffer(int fd) : fd_(fd) {}
  void Append(const char* text, std::size_t length);
  // Writes what is waiting.
  void Flush();
  std::size_t Waiting() const { return size_; }

 private:
  void WriteAll(const char* text, std::size_t length);

  // Room for the threshold plus the longest piece the report produces (a module path).
  static constexpr std::size_t kCapacity = kWriteAbove + 8192;
  int fd_;
  std::size_t size_ = 0;
  char buffer_[kCapacity];
};
