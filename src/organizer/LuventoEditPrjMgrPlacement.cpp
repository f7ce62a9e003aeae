/*
 * Reads and writes the organizer's placement as twelve semicolon-separated integers: Parse splits
 * the text into fields, converts each one strictly and assigns them by position, and Format writes
 * them back with 100 in the eleventh place.
 */
#include "organizer/LuventoEditPrjMgrPlacement.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/StrPrintf.h"

namespace {

// strtol reads digits the same way in every locale; it only has to reject what is left over.
std::optional<long> ParseNumber(const std::string& field) {
  // An empty field, an overflow (ERANGE) or any trailing non-digit rejects the field; strtol still
  // accepts leading spaces and a sign.
  if (field.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long n = std::strtol(field.c_str(), &end, 10);
  if (errno != 0 || end != field.c_str() + field.size()) return std::nullopt;
  return n;
}

}  // namespace

std::optional<CLuventoEditPrjMgrPlacement> CLuventoEditPrjMgrPlacement::Parse(const std::string& text) {
  std::string body = text;
  // One trailing ';' is dropped, so "…;200;" parses like "…;200", but a second one leaves an empty
  // field, which fails.
  if (!body.empty() && body.back() == ';') body.pop_back();
  std::vector<long> numbers;
  std::size_t start = 0;
  while (true) {
    std::size_t end = body.find(';', start);
    auto n = ParseNumber(body.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!n) return std::nullopt;
    numbers.push_back(*n);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (numbers.size() != kCount) return std::nullopt;
  CLuventoEditPrjMgrPlacement p;
  p.flags = numbers[0];
  p.showCommand = numbers[1];
  p.minX = numbers[2];
  p.minY = numbers[3];
  p.maxX = numbers[4];
  p.maxY = numbers[5];
  p.left = numbers[6];
  p.top = numbers[7];
  p.right = numbers[8];
  p.bottom = numbers[9];
  // numbers[10], the stored 100, is skipped.
  p.listHeight = numbers[11];
  return p;
}

std::string CLuventoEditPrjMgrPlacement::Format() const {
  return StrPrintf("%ld;%ld;%ld;%ld;%ld;%ld;%ld;%ld;%ld;%ld;%ld;%ld", flags, showCommand, minX, minY, maxX, maxY, left,
                   top, right, bottom, 100L, listHeight);
}
