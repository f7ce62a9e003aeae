#pragma once
// Rooms as the installation dialog numbers them, 1 to 8. The project file and the box
// count them from 0: the companion takes and shows the dialog's numbers, so that a room
// typed here is the room an installer sees in the editor.
#include <cstdint>
#include <string>

class RoomNumber {
 public:
  static constexpr std::uint32_t kFirst = 1;
  static constexpr std::uint32_t kLast = 8;

  // The stored room (0..7) for the room a user gave as `option`; a UsageError that says
  // why for anything else, 0 included.
  static std::uint32_t Parse(const std::string& option, const std::string& text);
  // The room a user sees for a stored one.
  static std::uint32_t Shown(std::uint32_t stored) { return stored + kFirst; }
};
