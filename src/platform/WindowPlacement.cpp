/*
 * Reads and writes the semicolon-joined placement text: Parse splits it into whole numbers, checks
 * their count and fills the ten fields and then extra in that order, and Format writes them back
 * in the same order.
 */
#include "platform/WindowPlacement.h"

#include <cerrno>
#include <cstdlib>

namespace {

// strtol reads digits the same way in every locale; what it leaves over refuses the field.
std::optional<long> ParseNumber(const std::string& field) {
  if (field.empty()) return std::nullopt;
  // strtol sets errno only when it fails, as on overflow, so errno is cleared first; a value
  // beyond the range of long gives nothing.
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(field.c_str(), &end, 10);
  // end must reach the end of the field: "12a" stops at 'a' and is refused.
  if (errno != 0 || end != field.c_str() + field.size()) return std::nullopt;
  return n;
}

}  // namespace

std::optional<CWindowPlacement> CWindowPlacement::Parse(const std::string& text, std::size_t extraCount) {
  std::string body = text;
  // Only one trailing ";" is dropped: "1;2;;" leaves "1;2;", whose empty last field refuses the
  // whole text.
  if (!body.empty() && body.back() == ';') body.pop_back();
  std::vector<long> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = body.find(';', start);
    const auto n = ParseNumber(body.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!n) return std::nullopt;
    numbers.push_back(*n);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (numbers.size() != kFieldCount + extraCount) return std::nullopt;
  CWindowPlacement p;
  long* fields[kFieldCount] = {&p.flags, &p.showCmd, &p.minX, &p.minY,  &p.maxX,
                               &p.maxY,  &p.left,    &p.top,  &p.right, &p.bottom};
  for (std::size_t i = 0; i < kFieldCount; ++i) *fields[i] = numbers[i];
  p.extra.assign(numbers.begin() + kFieldCount, numbers.end());
  return p;
}

std::string CWindowPlacement::Format() const {
  std::string text;
  for (long n : {flags, showCmd, minX, minY, maxX, maxY, left, top, right, bottom}) {
    text += std::to_string(n);
    text += ';';
  }
  for (long n : extra) {
    text += std::to_string(n);
    text += ';';
  }
  // There are at least ten numbers, so the text always ends in a ";", which is removed here.
  text.pop_back();
  return text;
}
