#pragma once
// Narrow text is UTF-8; limits given in characters count code points and never cut a
// multi-byte sequence in half.
#include <cstddef>
#include <string>
#include <string_view>

// The first maxChars characters of text.
std::string Utf8Truncate(std::string_view text, std::size_t maxChars);
std::size_t Utf8Length(std::string_view text);
// Text from outside quoted in a message line: at most maxBytes of it, cut at a character
// boundary, followed by "...[<n> bytes cut]" when anything was cut.
constexpr std::size_t kQuotedTextBytes = 256;
std::string Utf8Abbreviate(std::string_view text, std::size_t maxBytes = kQuotedTextBytes);
// Text of a client quoted in a report: abbreviated as above, valid UTF-8, and on one line
// (line breaks and tabs become spaces).
std::string Utf8QuotedLine(std::string_view text);

// The one rule for text that enters the program's model (and so its XML files): valid
// UTF-8 holding only characters XML 1.0 can carry. A byte that does not begin a
// well-formed sequence (overlong forms and surrogates included) becomes U+FFFD; control
// characters other than tab, line feed and carriage return (DEL and U+0080..U+009F
// included), and U+FFFE/U+FFFF, are dropped.
std::string Utf8Repair(std::string_view text);
// True when Utf8Repair would return text unchanged.
bool IsCleanUtf8(std::string_view text);
// True when text is well-formed UTF-8 (control characters allowed).
bool IsValidUtf8(std::string_view text);
// The length of the well-formed sequence text starts with (overlong forms and surrogates
// are not); 0 when it starts none.
std::size_t Utf8SequenceLength(std::string_view text);

// Single-byte encodings a project file may declare, decoded to UTF-8. windows-1252 maps
// 0x80..0x9F to its printable characters; its five unassigned bytes become U+FFFD.
std::string Latin1ToUtf8(std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);
