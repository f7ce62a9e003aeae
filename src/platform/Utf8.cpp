/*
 * Checks, repairs, measures and shortens UTF-8 text, and converts single-byte encodings to it.
 * DecodeAt is the one decoder: the validity checks and Utf8Repair walk the text with it. The
 * counting and cutting functions only tell lead bytes from continuation bytes.
 */
#include "platform/Utf8.h"

#include <algorithm>
#include <cstdint>

namespace {
// Continuation bytes have the form 10xxxxxx; every other byte starts a character, valid or not.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one well-formed sequence at text[i]; kInvalid and length 1 for a byte that
// does not start one.
char32_t DecodeAt(std::string_view text, std::size_t i, std::size_t& length) {
  // Lead bytes 80 to C1 and F5 to FF are rejected outright. lowest rejects longer forms of smaller
  // values, and surrogates and values above 0x10FFFF are refused. Example: C3 A9 gives (0x03 << 6)
  // | 0x29 = 0xE9, length 2.
  const auto b0 = static_cast<unsigned char>(text[i]);
  length = 1;
  if (b0 < 0x80) return b0;
  std::size_t need;
  char32_t cp;
  char32_t lowest;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F, lowest = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F, lowest = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07, lowest = 0x10000;
  } else {
    return kInvalid;
  }
  // The sequence must fit: its last byte is text[i + need].
  if (i + need >= text.size()) return kInvalid;
  for (std::size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if (!IsContinuation(b)) return kInvalid;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  length = need + 1;
  return cp;
}

// Characters an XML 1.0 document may hold, less DEL and the C1 controls: XML allows
// them, but like the other control characters they are nothing a person typed.
bool IsXmlChar(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
}

// Writes 1 to 4 bytes; example: U+FFFD becomes EF BF BD.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// windows-1252 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

// Counts lead bytes and cuts just before the lead byte of character maxChars + 1, so no character
// is split; maxChars 0 gives an empty string.
std::string Utf8Truncate(std::string_view text, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
    if (chars == maxChars) return std::string(text.substr(0, i));
    ++chars;
  }
  return std::string(text);
}

std::string Utf8Abbreviate(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t keep = maxBytes;
  while (keep > 0 && IsContinuation(static_cast<unsigned char>(text[keep]))) --keep;
  return std::string(text.substr(0, keep)) + "...[" + std::to_string(text.size() - keep) + " bytes cut]";
}

// Every byte that is not a continuation counts, so an invalid byte counts as one character.
std::size_t Utf8Length(std::string_view text) {
  std::size_t chars = 0;
  for (char c : text)
    if (!IsContinuation(static_cast<unsigned char>(c))) ++chars;
  return chars;
}

// Each byte that starts no valid sequence becomes one U+FFFD, and valid characters outside
// IsXmlChar are dropped; clean text is returned as it is.
std::string Utf8Repair(std::string_view text) {
  if (IsCleanUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length;
    const char32_t cp = DecodeAt(text, i, length);
    if (cp == kInvalid) AppendUtf8(out, kReplacement);
    else if (IsXmlChar(cp)) out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

bool IsCleanUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length;
    const char32_t cp = DecodeAt(text, i, length);
    if (cp == kInvalid || !IsXmlChar(cp)) return false;
    i += length;
  }
  return true;
}

// Unlike IsCleanUtf8, this lets control characters and other non-XML characters pass.
bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length;
    if (DecodeAt(text, i, length) == kInvalid) return false;
    i += length;
  }
  return true;
}

std::size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t length;
  return DecodeAt(text, 0, length) == kInvalid ? 0 : length;
}

std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  // Every byte is its own code point, at most two UTF-8 bytes each.
  for (char c : text) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 && b <= 0x9F) {
      const char16_t mapped = kWindows1252High[b - 0x80];
      // Unassigned bytes become U+FFFD; bytes outside 0x80 to 0x9F are read as Latin-1.
      AppendUtf8(out, mapped ? mapped : kReplacement);
    } else {
      AppendUtf8(out, b);
    }
  }
  return out;
}

std::string Utf8QuotedLine(std::string_view text) {
  // Repair still keeps tabs and line breaks, so they are replaced after it to keep the text on one
  // line.
  std::string quoted = Utf8Repair(Utf8Abbreviate(text));
  const auto breaksTheLine = [](char c) { return c == '\n' || c == '\r' || c == '\t'; };
  std::replace_if(quoted.begin(), quoted.end(), breaksTheLine, ' ');
  return quoted;
}
