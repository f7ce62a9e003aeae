#pragma once
// The report window's placement as the user store keeps it under
// "ReportWindowPlacement"/"Position": ten numbers joined by ";" (flags, show command,
// minimised x and y, maximised x and y, normal-position left, top, right, bottom).
#include <array>
#include <optional>
#include <string>

class CLuventoEditReportPlacement {
 public:
  static constexpr int kShowNormal = 1;
  static constexpr int kShowMinimized = 2;
  static constexpr int kShowMaximized = 3;
  static constexpr int kShow = 5;

  long flags = 0;
  long showCmd = kShowNormal;
  long minX = -1, minY = -1, maxX = -1, maxY = -1;
  long left = 0, top = 0, right = 0, bottom = 0;

  // Only a text of exactly ten numbers is a placement; one trailing ";" is accepted.
  static std::optional<CLuventoEditReportPlacement> Parse(const std::string& text);
  // "%ld;" ten times without the last ";".
  std::string Format() const;

 private:
  std::array<long*, 10> Fields();
};
