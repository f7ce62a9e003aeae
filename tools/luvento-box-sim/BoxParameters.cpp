/*
 * Scans kBoxParameters in order; the index found matches BoxParameterIndex, and an unknown name
 * gives nothing.
 */
#include "BoxParameters.h"

std::optional<std::size_t> FindBoxParameter(std::string_view name) {
  for (std::size_t i = 0; i < kBoxParameters.size(); ++i)
    if (kBoxParameters[i].name == name) return i;
  return std::nullopt;
}
