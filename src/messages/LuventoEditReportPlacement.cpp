/*
 * Parse and Format both go through the same ten fields in the same order, so a formatted placement
 * parses back to equal values.
 */
#include "messages/LuventoEditReportPlacement.h"

#include <cerrno>
#include <cstdlib>

#include "platform/StrPrintf.h"

std::array<long*, 10> CLuventoEditReportPlacement::Fields() {
  return {&flags, &showCmd, &minX, &minY, &maxX, &maxY, &left, &top, &right, &bottom};
}

std::optional<CLuventoEditReportPlacement> CLuventoEditReportPlacement::Parse(const std::string& text) {
  CLuventoEditReportPlacement placement;
  const char* p = text.c_str();
  auto fields = placement.Fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    char* end = nullptr;
    // Cleared so that ERANGE belongs to this strtol call alone.
    errno = 0;
    long value = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE) return std::nullopt;
    *fields[i] = value;
    p = end;
    const bool last = i + 1 == fields.size();
    // Between numbers a ";" is required; after the tenth it is optional, and anything else left
    // over rejects the text.
    if (*p == ';') ++p;
    else if (!last) return std::nullopt;
  }
  if (*p != '\0') return std::nullopt;
  return placement;
}

std::string CLuventoEditReportPlacement::Format() const {
  return StrPrintf("%ld;%ld;%ld;%ld;%ld;%ld;%ld;%ld;%ld;%ld", flags, showCmd, minX, minY, maxX, maxY, left, top,
                   right, bottom);
}
