/*
 * Packs colours with red in the low byte, green in the next and blue in the third, leaving the top
 * byte zero.
 */
#pragma once
// Colours of message lines: 0x00BBGGRR as the suite stores them.
#include <cstdint>

using COLORREF = std::uint32_t;

constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // For example RGB(0, 128, 0) gives 0x008000, and GetGValue of that gives 128.
  return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}
constexpr std::uint8_t GetRValue(COLORREF c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t GetGValue(COLORREF c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t GetBValue(COLORREF c) { return static_cast<std::uint8_t>(c >> 16); }

namespace colours {
constexpr COLORREF kNormal = RGB(0, 0, 0);
constexpr COLORREF kError = RGB(255, 0, 0);
constexpr COLORREF kTraffic = RGB(0, 128, 0);
}  // namespace colours
