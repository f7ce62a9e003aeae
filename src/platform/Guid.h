#pragma once
// 16-byte identifiers in the Windows layout, with their two text forms:
// the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and the bare 36-character form.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::array<std::uint8_t, 8> Data4{};

  friend bool operator==(const GUID&, const GUID&) = default;
  friend auto operator<=>(const GUID&, const GUID&) = default;

  bool IsNull() const { return *this == GUID{}; }

  // "{6B29FC40-CA47-1067-B31D-00DD010662DA}", upper case.
  std::string ToRegistryString() const;
  // "6B29FC40-CA47-1067-B31D-00DD010662DA", upper case.
  std::string ToString36() const;

  // Exactly 36 characters, no braces; either letter case.
  static std::optional<GUID> Parse36(std::string_view text);
  // Exactly the braced 38-character form; either letter case.
  static std::optional<GUID> ParseRegistry(std::string_view text);
  // Either form, surrounding blanks ignored.
  static std::optional<GUID> Parse(std::string_view text);

  // Literal from the 36-character form, for class and interface ids in code.
  static constexpr GUID FromLiteral(const char (&text)[37]);
};

const GUID GUID_NULL{};

// A fresh random (version 4) identifier.
GUID CoCreateGuid();

namespace guid_detail {
constexpr std::uint8_t HexNibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  throw "invalid hexadecimal digit in GUID literal";
}
constexpr std::uint64_t HexValue(const char* text, int digits) {
  std::uint64_t v = 0;
  for (int i = 0; i < digits; ++i) v = (v << 4) | HexNibble(text[i]);
  return v;
}
}  // namespace guid_detail

constexpr GUID GUID::FromLiteral(const char (&text)[37]) {
  using guid_detail::HexValue;
  GUID g;
  g.Data1 = static_cast<std::uint32_t>(HexValue(text, 8));
  g.Data2 = static_cast<std::uint16_t>(HexValue(text + 9, 4));
  g.Data3 = static_cast<std::uint16_t>(HexValue(text + 14, 4));
  g.Data4[0] = static_cast<std::uint8_t>(HexValue(text + 19, 2));
  g.Data4[1] = static_cast<std::uint8_t>(HexValue(text + 21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<std::uint8_t>(HexValue(text + 24 + 2 * i, 2));
  return g;
}

template <>
struct std::hash<GUID> {
  std::size_t operator()(const GUID& g) const noexcept {
    std::size_t h = g.Data1;
    h = h * 1000003u ^ (static_cast<std::size_t>(g.Data2) << 16 | g.Data3);
    for (auto b : g.Data4) h = h * 131u ^ b;
    return h;
  }
};
