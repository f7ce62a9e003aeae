#pragma once
// Numbers in files, queries and cells are always read and written in the C locale,
// whatever the user's locale says about decimal separators.
#include <optional>
#include <string>
#include <string_view>

// The whole text (surrounding blanks allowed) as a number, or nothing.
std::optional<double> ParseDoubleC(std::string_view text);
// Shortest text that reads back as the same number ("55.5", "4000", "1e+20").
std::string FormatDoubleC(double value);
// printf-style "%0.0lf": rounded to a whole number, no decimal point.
std::string FormatWholeC(double value);
