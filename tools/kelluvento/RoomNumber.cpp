#include "RoomNumber.h"

#include <charconv>

#include "CommandLine.h"

std::uint32_t RoomNumber::Parse(const std::string& option, const std::string& text) {
  const std::string range = option + " must be " + std::to_string(kFirst) + ".." + std::to_string(kLast);
  std::uint32_t room = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), room);
  if (error != std::errc() || end != text.data() + text.size()) throw UsageError(range + ", got " + text);
  // Scripts written for the stored numbers would pass 0: say what changed instead of
  // sending to another room.
  if (room == 0)
    throw UsageError(range + ": rooms are numbered as in the installation dialog, starting at 1 (0 is no room)");
  if (room > kLast) throw UsageError(range + ", got " + text);
  return room - kFirst;
}
