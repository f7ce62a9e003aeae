/*
 * Walks the bytes one UTF-8 sequence at a time, copying valid characters whole and escaping every
 * other byte on its own, and stops before the limit would be passed.
 */
#include "BoxText.h"

#include <cstdio>

#include "platform/Utf8.h"

std::string ShowableRequestText(std::string_view bytes, std::size_t limit) {
  std::string shown;
  while (!bytes.empty()) {
    std::size_t length = Utf8SequenceLength(bytes);
    auto byte = static_cast<unsigned char>(bytes[0]);
    std::string piece;
    // A length of 0 is taken to mean that no valid character starts here. The four-byte buffer
    // holds "%XX" and its terminator.
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      piece = escaped;
      length = 1;
    } else {
      piece = bytes.substr(0, length);
    }
    // The "..." comes on top of the limit. With limit 5, "abcd\x01" keeps "abcd", because adding
    // "%01" would make 7, so the result is "abcd...".
    if (shown.size() + piece.size() > limit) return shown + "...";
    shown += piece;
    bytes.remove_prefix(length);
  }
  return shown;
}
