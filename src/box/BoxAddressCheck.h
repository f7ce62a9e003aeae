#pragma once
// Whether an address typed for a box can take the box's requests: plain HTTP (an address
// without a scheme is HTTP), a host, an optional port and path, optional credentials.
// The reason a refused address gets is meant for the person typing it.
#include <optional>
#include <string>
#include <string_view>

class CLuventoBoxAddressCheck {
 public:
  // Nothing for a usable address; else what is wrong with it, as one sentence.
  static std::optional<std::string> Problem(std::string_view address);
};
