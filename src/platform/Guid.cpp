/*
 * Writes and reads the two text forms of a GUID and makes random ones. Text holds Data1 as eight
 * hex digits, Data2 and Data3 as four each, then Data4 as two bytes and six bytes; parsing checks
 * the hyphens' places before reading each field with ParseHex, and the braced and blank-tolerant
 * forms only trim before handing 36 characters to Parse36.
 */
#include "platform/Guid.h"

#include <sys/random.h>

#include <cstdio>
#include <random>

namespace {

// Each character must be a hex digit of either case, else the whole field fails; callers pass at
// most 8 digits, so the value fits.
bool ParseHex(std::string_view text, std::uint64_t& out) {
  out = 0;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return false;
    out = (out << 4) | static_cast<std::uint64_t>(v);
  }
  return true;
}

}  // namespace

// By hand rather than through snprintf: a project file holds two identities per data
// point and is written again every second while values change.
std::string GUID::ToString36() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(36, '-');
  auto put = [&](std::size_t at, std::uint64_t value, int digits) {
    // Fills a field from its last digit backwards, taking the lowest nibble each time: Data2
    // 0xCA47 put at 9 writes 'C', 'A', '4', '7' at 9 to 12.
    for (int k = digits - 1; k >= 0; --k, value >>= 4) text[at + static_cast<std::size_t>(k)] = kHex[value & 0xF];
  };
  put(0, Data1, 8);
  put(9, Data2, 4);
  put(14, Data3, 4);
  for (std::size_t i = 0; i < 2; ++i) put(19 + 2 * i, Data4[i], 2);
  // Data4[0] and [1] sit at 19 and 21, before the hyphen at 23; the other six bytes follow from 24
  // up to 34.
  for (std::size_t i = 2; i < 8; ++i) put(24 + 2 * (i - 2), Data4[i], 2);
  return text;
}

std::string GUID::ToRegistryString() const { return "{" + ToString36() + "}"; }

std::optional<GUID> GUID::Parse36(std::string_view t) {
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return std::nullopt;
  std::uint64_t v;
  GUID g;
  if (!ParseHex(t.substr(0, 8), v)) return std::nullopt;
  g.Data1 = static_cast<std::uint32_t>(v);
  if (!ParseHex(t.substr(9, 4), v)) return std::nullopt;
  g.Data2 = static_cast<std::uint16_t>(v);
  if (!ParseHex(t.substr(14, 4), v)) return std::nullopt;
  g.Data3 = static_cast<std::uint16_t>(v);
  for (int i = 0; i < 2; ++i) {
    if (!ParseHex(t.substr(19 + 2 * i, 2), v)) return std::nullopt;
    g.Data4[i] = static_cast<std::uint8_t>(v);
  }
  for (int i = 0; i < 6; ++i) {
    if (!ParseHex(t.substr(24 + 2 * i, 2), v)) return std::nullopt;
    g.Data4[2 + i] = static_cast<std::uint8_t>(v);
  }
  return g;
}

std::optional<GUID> GUID::ParseRegistry(std::string_view t) {
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') return std::nullopt;
  return Parse36(t.substr(1, 36));
}

std::optional<GUID> GUID::Parse(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  // A leading brace picks the braced form, which then must be exactly 38 characters.
  if (!t.empty() && t.front() == '{') return ParseRegistry(t);
  return Parse36(t);
}

GUID CoCreateGuid() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < bytes.size()) {  // no kernel entropy source: fall back to the library's
    std::random_device rd;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rd());
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  GUID g;
  // The first eight bytes fill Data1, Data2 and Data3 big-endian, so the version nibble becomes
  // the first hex digit of Data3 in the text.
  g.Data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
            static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}
