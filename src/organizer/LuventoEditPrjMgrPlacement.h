#pragma once
// The organizer's stored placement: the ten window-placement numbers, then 100 (kept for
// its place, ignored on reading), then the height of the project list in pixels.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct CLuventoEditPrjMgrPlacement {
  static constexpr const char* kSection = "ProjectManagerPlacement";
  static constexpr const char* kValue = "Position";
  static constexpr int kCount = 12;
  enum ShowCommand : long { kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3 };

  long flags = 0;
  long showCommand = kShowNormal;
  long minX = -1, minY = -1;
  long maxX = -1, maxY = -1;
  long left = 0, top = 0, right = 0, bottom = 0;
  long listHeight = 200;

  // Only a text in which all twelve numbers parse (C locale) gives a placement; one
  // ";" after the last number is accepted.
  static std::optional<CLuventoEditPrjMgrPlacement> Parse(const std::string& text);
  std::string Format() const;
};
