#include "model/BoxUrl.h"

#include <cctype>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "%40" and the like, as an address writes reserved characters of its user part.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

CLuventoBoxUrl CLuventoBoxUrl::Parse(std::string_view url) {
  CLuventoBoxUrl parsed;
  const std::size_t schemeEnd = url.find("://");
  const std::size_t authorityStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
  std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
  const std::size_t at = url.rfind('@', authorityEnd);
  if (at == std::string_view::npos || at < authorityStart) {
    parsed.address = parsed.shown = std::string(url);
    return parsed;
  }
  const std::string_view userInfo = url.substr(authorityStart, at - authorityStart);
  const std::size_t colon = userInfo.find(':');
  parsed.userName = PercentDecoded(userInfo.substr(0, colon));
  if (colon != std::string_view::npos) parsed.password = PercentDecoded(userInfo.substr(colon + 1));
  parsed.address = std::string(url.substr(0, authorityStart)) + std::string(url.substr(at + 1));
  parsed.shown = colon == std::string_view::npos
                     ? std::string(url)
                     : std::string(url.substr(0, authorityStart + colon)) + std::string(url.substr(at));
  return parsed;
}

bool HasControlCharacters(std::string_view url) {
  for (char c : url)
    if (IsControl(c)) return true;
  return false;
}

std::string WithoutControlCharacters(std::string_view url) {
  std::string out;
  out.reserve(url.size());
  for (char c : url)
    if (!IsControl(c)) out += c;
  return out;
}
