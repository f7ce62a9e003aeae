#pragma once
// One request of the box protocol, read from the raw query text: an optional room and
// the values it sets. A query that does not read as such a request is refused with the
// reason, which the box sends back with its 400 answer.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "BoxParameters.h"

struct BoxCommand {
  std::optional<std::uint32_t> room;  // none: all rooms
  std::array<std::optional<std::int64_t>, kBoxParameterCount> values;
};

struct BoxCommandError {
  std::string reason;
};

using BoxCommandResult = std::variant<BoxCommand, BoxCommandError>;

// `query` is the text after "?", still percent-encoded.
BoxCommandResult ParseBoxCommand(std::string_view query);
