#pragma once
// One JSON line on a stream. Text that is not UTF-8 (a file name, an old record) is
// printed with U+FFFD in place of its invalid bytes instead of ending the program.
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

template <typename Json>
std::string DumpJson(const Json& json, int indent = -1) {
  return json.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <typename Json>
void PrintJson(std::ostream& out, const Json& json, int indent = -1) {
  out << DumpJson(json, indent) << "\n";
}
