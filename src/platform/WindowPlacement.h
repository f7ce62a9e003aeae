#pragma once
// A window's placement as the user store keeps it: the ten numbers of a window placement
// joined by ";" (flags, show command, minimised x and y, maximised x and y, normal-position
// left, top, right, bottom), then the numbers a window adds of its own.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CWindowPlacement {
 public:
  static constexpr std::size_t kFieldCount = 10;
  enum ShowCommand : long { kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3 };

  long flags = 0;
  long showCmd = kShowNormal;
  long minX = -1, minY = -1, maxX = -1, maxY = -1;
  long left = 0, top = 0, right = 0, bottom = 0;
  // The window's own numbers after the ten.
  std::vector<long> extra;

  // Only a text of exactly ten plus extraCount whole numbers is a placement; one ";" after
  // the last number is accepted. Anything else (a number missing or too many, an empty
  // field, a letter) gives nothing, and the window keeps its default placement.
  static std::optional<CWindowPlacement> Parse(const std::string& text, std::size_t extraCount = 0);
  // The numbers joined by ";", without a ";" at the end.
  std::string Format() const;

  long Width() const { return right - left; }
  long Height() const { return bottom - top; }
};
