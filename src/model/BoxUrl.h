#pragma once
// A box's address as the user gives it, taken apart: credentials written into it
// ("http://user:password@host/cmd") are used like the separate user and password, and
// never reach the HTTP library inside the address, where it would send them in the clear.
#include <optional>
#include <string>
#include <string_view>

struct CLuventoBoxUrl {
  std::string address;                  // without "user:password@"
  std::string shown;                    // as given, less the password: "http://user@host/cmd"
  std::string userName;                 // decoded; empty when the address names none
  std::optional<std::string> password;  // decoded; nothing when the address holds none

  static CLuventoBoxUrl Parse(std::string_view url);
};

// True when the address holds a character below U+0020 or DEL: such an address would
// carry a second line into the request. Entry refuses it; a file's is repaired.
bool HasControlCharacters(std::string_view url);
// The address without those characters.
std::string WithoutControlCharacters(std::string_view url);
