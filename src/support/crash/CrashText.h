#pragma once
// A line of a crash report built in a fixed buffer. The crash handler may not allocate or
// use stdio, so numbers and dates are formatted here by hand. Text that does not fit is cut
// off; the buffer always holds a terminating zero.
#include <cstddef>
#include <cstdint>

class CCrashText {
 public:
  static constexpr std::size_t kCapacity = 4608;  // a path of PATH_MAX and its label

  void Clear() { size_ = 0; text_[0] = 0; }
  CCrashText& Add(const char* text);
  CCrashText& Add(const char* text, std::size_t length);
  CCrashText& AddChar(char c);
  // Decimal, padded with blanks to minWidth; leftAlign puts the blanks after the digits.
  CCrashText& AddDec(std::int64_t value, int minWidth = 0, bool leftAlign = false);
  // Lower-case hexadecimal, padded with zeros to minDigits.
  CCrashText& AddHex(std::uint64_t value, int minDigits = 0);
  // "month/day/year hh:mm:ss" of a count of seconds since 1970 that is already local time.
  CCrashText& AddDateTime(std::int64_t localSeconds);

  const char* Data() const { return text_; }
  std::size_t Size() const { return size_; }

 private:
  char text_[kCapacity + 1] = {};
  std::size_t size_ = 0;
};

// The length of a zero-terminated text, without the C library.
std::size_t CrashTextLength(const char* text);
