/*
 * Turns the query text of one box request into a BoxCommand. It splits the text on '&',
 * percent-decodes each name and value, and accepts only whole decimal values. Room is checked
 * against the protocol's room count, and every other name against kBoxParameters and its range.
 * The first problem ends the parse with a BoxCommandError whose reason quotes at most kQuoteLimit
 * characters of the client's text. Empty pairs, duplicates and a query setting no quantity are all
 * refused.
 */
#include "BoxCommand.h"

#include <charconv>

namespace {

// Reasons quote at most this much of what the client sent, so that a huge query
// cannot make a huge answer or log line.
constexpr std::size_t kQuoteLimit = 40;

// For example, a 100-character name yields its first 40 characters, then ...", then "(100
// characters)".
std::string Quote(std::string_view text) {
  if (text.size() <= kQuoteLimit) return "\"" + std::string(text) + "\"";
  return "\"" + std::string(text.substr(0, kQuoteLimit)) + "...\" (" + std::to_string(text.size()) + " characters)";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// '+' stays as it is and does not become a space. A '%' needs two hex digits after it, so "%4" at
// the end or "%zz" makes the whole text fail. For example, "a%2Cb" decodes to "a,b".
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = HexDigit(text[i + 1]);
    int lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // A decoded byte may be '&', '=' or zero. The split on '&' has already been done on the raw
    // text, so such bytes cannot create new pairs.
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Whole decimal numbers only, as the editor writes them ("%0.0lf"; "-0" for a negative
// zero). Anything that does not fit 64 bits is refused here rather than wrapped.
struct WholeNumber {
  std::optional<std::int64_t> value;
  bool tooLarge = false;
};

// from_chars takes a leading '-' but no '+', space or fraction. "12" and "-0" parse, while "+5",
// "1.0" and "12a" do not. Twenty nines set tooLarge.
WholeNumber ParseWholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // This is checked before the error code, so "99999999999999999999x" is reported as not a number
  // rather than as too large.
  if (ptr != end) return {};
  if (ec == std::errc::result_out_of_range) return {std::nullopt, true};
  if (ec != std::errc()) return {};
  return {value};
}

}  // namespace

BoxCommandResult ParseBoxCommand(std::string_view query) {
  if (query.empty()) return BoxCommandError{"empty query"};
  BoxCommand command;
  bool anyValue = false;
  std::size_t start = 0;
  // The loop runs while start <= size, so a query ending in '&' yields one last empty pair, which
  // is refused. After the final pair, start passes the size and the loop ends. For example, "a=1&"
  // gives "a=1" and then "".
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view pair = query.substr(start, end - start);
    start = end + 1;

    if (pair.empty()) return BoxCommandError{"empty parameter"};
    std::size_t eq = pair.find('=');
    // "a" alone fails here. "a=" passes this check but fails below once its decoded value is found
    // empty.
    if (eq == std::string_view::npos) return BoxCommandError{"missing value for " + Quote(pair)};
    auto name = PercentDecode(pair.substr(0, eq));
    auto valueText = PercentDecode(pair.substr(eq + 1));
    if (!name || !valueText) return BoxCommandError{"bad percent escape in " + Quote(pair)};
    if (valueText->empty()) return BoxCommandError{"missing value for " + Quote(*name)};
    WholeNumber number = ParseWholeNumber(*valueText);
    if (number.tooLarge) return BoxCommandError{"number too large for " + Quote(*name)};
    if (!number.value) return BoxCommandError{"not a whole number: " + Quote(*name) + "=" + Quote(*valueText)};
    const std::int64_t value = *number.value;

    // Room is matched before the table lookup and range-checked against kProtocolRoomCount, not
    // the box's own rooms. A room the protocol allows but the box lacks reaches the caller, which
    // answers that it is ignored.
    if (*name == kRoomParameter) {
      if (command.room) return BoxCommandError{"Room given twice"};
      if (value < 0 || value >= static_cast<std::int64_t>(kProtocolRoomCount))
        return BoxCommandError{"Room " + std::to_string(value) + " is outside 0.." + std::to_string(kProtocolRoomCount - 1)};
      command.room = static_cast<std::uint32_t>(value);
      continue;
    }
    auto index = FindBoxParameter(*name);
    if (!index) return BoxCommandError{"unknown parameter " + Quote(*name)};
    const BoxParameter& parameter = kBoxParameters[*index];
    // A filled slot means the name came twice, even if both values are equal.
    if (command.values[*index]) return BoxCommandError{std::string(parameter.name) + " given twice"};
    // Both bounds are inclusive.
    if (value < parameter.minimum || value > parameter.maximum)
      return BoxCommandError{std::string(parameter.name) + "=" + std::to_string(value) + " is outside " +
                             std::to_string(parameter.minimum) + ".." + std::to_string(parameter.maximum)};
    command.values[*index] = value;
    anyValue = true;
  }
  // Room alone sets no quantity, so "Room=1" by itself is refused here.
  if (!anyValue) return BoxCommandError{"no quantity to set"};
  return command;
}
