#include "platform/Utf8.h"

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::string Utf8Truncate(std::string_view text, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
    if (chars == maxChars) return std::string(text.substr(0, i));
    ++chars;
  }
  return std::string(text);
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t chars = 0;
  for (char c : text)
    if (!IsContinuation(static_cast<unsigned char>(c))) ++chars;
  return chars;
}
