/*
 * Maps the ten quantity names to their LuventoType values both ways, by linear search through one
 * shared table; the table's order is the order of the name list.
 */
#include "model/LuventoQuantityNames.h"

#include <utility>

#include "model/LuventoDataPoint.h"

namespace {

// A function-local static, so it is built on the first call and then shared by all three lookups.
const std::vector<std::pair<std::string, int>>& Table() {
  static const std::vector<std::pair<std::string, int>> table = {
      {"red", LuventoTypeRed},
      {"green", LuventoTypeGreen},
      {"blue", LuventoTypeBlue},
      {"white", LuventoTypeWhite},
      {"colortemp", LuventoTypeColorTemperature},
      {"acv", LuventoTypeAcv},
      {"lightness", LuventoTypeLightness},
      {"x", LuventoTypeX},
      {"y", LuventoTypeY},
      {"ext", LuventoTypeExt},
  };
  return table;
}

}  // namespace

std::optional<int> LuventoQuantityByName(std::string_view name) {
  for (const auto& [text, type] : Table())
    if (text == name) return type;
  return std::nullopt;
}

// Sequence data points and any type not in the table fall through to the empty string.
std::string LuventoQuantityName(int type) {
  for (const auto& [text, t] : Table())
    if (t == type) return text;
  return {};
}

const std::vector<std::string>& LuventoQuantityNameList() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& entry : Table()) list.push_back(entry.first);
    return list;
  }();
  return names;
}
