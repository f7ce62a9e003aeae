/*
 * Formats printf-style into a std::string; both entry points share Format, which sizes the result
 * in one or two vsnprintf passes.
 */
#include "platform/StrPrintf.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

std::string Format(const char* format, va_list args) {
  va_list copy;
  // vsnprintf consumes a va_list, so the first pass uses a copy and the second the original.
  // Example: a 300-character result gives n = 300, then a 301-byte buffer.
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  // A format error gives an empty string.
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, args);
  return std::string(big.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::string StrPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = Format(format, args);
  va_end(args);
  return s;
}

std::string StrPrintfV(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = Format(format, args);
  va_end(args);
  return s;
}
