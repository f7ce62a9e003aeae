#pragma once
// The six column widths of the data point grid as the user settings keep them:
// "50, 250, 80, 140, 100, 250" under "GridColWidth"/"KelLuventoEditor".
#include <array>
#include <optional>
#include <string>

class CRegistryAccess;

class CKelLuventoEditorColumnWidths {
 public:
  using Widths = std::array<int, 6>;
  static constexpr const char* kSection = "GridColWidth";
  static constexpr const char* kValue = "KelLuventoEditor";

  static Widths Defaults() { return {50, 250, 80, 140, 100, 250}; }
  // Six numbers separated by commas (blanks allowed after a comma); nothing otherwise.
  static std::optional<Widths> Parse(const std::string& text);
  static std::string Format(const Widths& widths);

  // The stored widths, or the defaults when there is no store or no valid text.
  static Widths Read(const CRegistryAccess* store);
  static void Write(CRegistryAccess* store, const Widths& widths);
};
