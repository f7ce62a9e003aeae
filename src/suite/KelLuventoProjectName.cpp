/*
 * Validates, folds and strips project names. Text is first decoded as strict UTF-8 into code
 * points, so length limits count characters. Blanks and case are judged per character in a UTF-8
 * character locale that is made once.
 */
#include "suite/KelLuventoProjectName.h"

#include <locale.h>
#include <wctype.h>

#include <optional>

namespace {

// Decodes strict UTF-8; nothing for malformed, overlong or surrogate sequences.
std::optional<std::u32string> Decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The sequence length comes from the lead byte: 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4. A
    // continuation byte, or 0xF8 and above, gives 0 and fails.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) return std::nullopt;
    // Keeps the lead byte's payload bits; the mask is 0x1F for two bytes, 0x0F for three and 0x07
    // for four.
    char32_t c = len == 1 ? b : (b & (0x7F >> len));
    for (int k = 1; k < len; ++k) {
      auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cb & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (cb & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms below the minimum for their length, for example C0 80 decoding to 0.
    // Also rejects values past U+10FFFF and UTF-16 surrogates.
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out.push_back(c);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

locale_t Utf8Locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return loc;
}

bool IsBlank(char32_t c) { return c == U' ' || c == 0xA0 || iswspace_l(static_cast<wint_t>(c), Utf8Locale()); }

}  // namespace

std::optional<std::string> CKelLuventoProjectName::Problem(std::string_view name) {
  auto chars = Decode(name);
  if (!chars) return "It is not valid text (UTF-8).";
  if (chars->empty()) return "It is empty.";
  // Counts code points, not bytes, so 64 two-byte characters (128 bytes) are accepted.
  if (chars->size() > kMaxChars) return "It is longer than " + std::to_string(kMaxChars) + " characters.";
  if (IsBlank(chars->front()) || IsBlank(chars->back())) return "It begins or ends with a blank.";
  // The search runs over the raw bytes, so "a..b" is refused as well as "..".
  if (name.find("..") != std::string_view::npos) return "It holds \"..\".";
  for (char32_t c : *chars) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return "It holds a control character.";
    if (std::u32string_view(U"/\\:*?\"<>|").find(c) != std::u32string_view::npos)
      return std::string("It holds '") + static_cast<char>(c) + "'; a name holds none of / \\ : * ? \" < > |.";
  }
  return std::nullopt;
}

std::u32string CKelLuventoProjectName::Fold(std::string_view name) {
  // Text that cannot be decoded falls back to one character per byte, so such names can still be
  // compared.
  std::u32string chars = Decode(name).value_or(std::u32string(name.begin(), name.end()));
  for (char32_t& c : chars) c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), Utf8Locale()));
  return chars;
}

std::string CKelLuventoProjectName::StripSuffix(std::string_view name) {
  constexpr std::string_view kSuffix = ".luvento";
  if (name.size() >= kSuffix.size()) {
    std::string_view tail = name.substr(name.size() - kSuffix.size());
    bool same = true;
    for (std::size_t i = 0; i < kSuffix.size(); ++i)
      same = same && static_cast<char>(tolower(static_cast<unsigned char>(tail[i]))) == kSuffix[i];
    if (same) return std::string(name.substr(0, name.size() - kSuffix.size()));
  }
  return std::string(name);
}
