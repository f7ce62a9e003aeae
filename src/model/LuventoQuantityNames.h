#pragma once
// The short names of the quantities a box takes, as scripts and the groups' file write
// them: red green blue white colortemp acv lightness x y ext.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The quantity (LuventoType) of a name; none for any other word.
std::optional<int> LuventoQuantityByName(std::string_view name);
// The name of a quantity; empty for the sequence data points and anything else.
std::string LuventoQuantityName(int type);
// Every name, in the order of the quantities.
const std::vector<std::string>& LuventoQuantityNameList();
