#include "BoxText.h"

#include <cstdio>

namespace {

// Length of the valid UTF-8 character at the start of `bytes`, 0 when there is none.
std::size_t ValidCharacterLength(std::string_view bytes) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  return length;
}

}  // namespace

std::string ShowableRequestText(std::string_view bytes, std::size_t limit) {
  std::string shown;
  while (!bytes.empty()) {
    std::size_t length = ValidCharacterLength(bytes);
    auto byte = static_cast<unsigned char>(bytes[0]);
    std::string piece;
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      piece = escaped;
      length = 1;
    } else {
      piece = bytes.substr(0, length);
    }
    if (shown.size() + piece.size() > limit) return shown + "...";
    shown += piece;
    bytes.remove_prefix(length);
  }
  return shown;
}
