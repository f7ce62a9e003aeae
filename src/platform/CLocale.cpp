/*
 * Reads and writes numbers through std::from_chars and std::to_chars, which never consult the
 * locale; each formatter returns an empty string when its buffer is too small.
 */
#include "platform/CLocale.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::optional<double> ParseDoubleC(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars takes a leading minus but not a plus, so one plus sign is dropped here; "+" alone
  // leaves empty text and gives nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string FormatDoubleC(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string FormatWholeC(double value) {
  // std::to_chars with fixed precision 0 rounds half to even like printf and never
  // looks at the locale.
  char buf[400];
  // 400 bytes hold the largest double in fixed form, 309 digits, plus a sign.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}
