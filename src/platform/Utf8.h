#pragma once
// Narrow text is UTF-8; limits given in characters count code points and never cut a
// multi-byte sequence in half.
#include <cstddef>
#include <string>
#include <string_view>

// The first maxChars characters of text.
std::string Utf8Truncate(std::string_view text, std::size_t maxChars);
std::size_t Utf8Length(std::string_view text);
