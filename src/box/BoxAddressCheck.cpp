/*
 * Checks a typed box address with cheap text tests first: empty, blank or control characters, a
 * scheme other than http, no host right after the scheme, and a query or fragment. libcurl's URL
 * parser then has the last word. The first test that fails returns, so it alone decides the
 * sentence the person sees. The parser's error codes and the parsed host and port are turned into
 * a few fixed sentences.
 */
#include "box/BoxAddressCheck.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
  void operator()(char* text) const { curl_free(text); }
};
using Part = std::unique_ptr<char, TextFree>;

Part GetPart(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK) return nullptr;
  return Part(text);
}

bool IsBlankOrControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<std::string> CLuventoBoxAddressCheck::Problem(std::string_view address) {
  if (address.empty()) return "Enter the box's address, such as http://192.168.0.20/cmd.";
  if (std::any_of(address.begin(), address.end(), IsBlankOrControl))
    return "An address holds no spaces, tabs or line breaks; a box's name is written without them, such as "
           "http://lamp-store-room/cmd.";
  const std::size_t schemeEnd = address.find("://");
  if (schemeEnd != std::string_view::npos && Lower(address.substr(0, schemeEnd)) != "http")
    return "Only http:// addresses reach a box: it speaks plain HTTP.";
  // libcurl reads "http:///cmd" as the host "cmd".
  const std::string_view afterScheme = schemeEnd == std::string_view::npos ? address : address.substr(schemeEnd + 3);
  if (afterScheme.empty() || afterScheme.front() == '/' || afterScheme.front() == '@' || afterScheme.front() == ':')
    return "The address names no host: give the box's IP address or name, such as 192.168.0.20.";
  // This searches the whole address, so a '?' or '#' anywhere is refused.
  if (address.find_first_of("?#") != std::string_view::npos)
    return "The address ends with its path: the box's parameters ('?Room=...') are added to each request.";

  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url) return "The address could not be checked: out of memory.";
  const CURLUcode parsed = curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), CURLU_DEFAULT_SCHEME);
  switch (parsed) {
    case CURLUE_OK:
      break;
    case CURLUE_BAD_PORT_NUMBER:
      return "The port after ':' is a number from 1 to 65535.";
    case CURLUE_NO_HOST:
    case CURLUE_BAD_HOSTNAME:
    case CURLUE_MALFORMED_INPUT:
      return "The address names no host: give the box's IP address or name, such as 192.168.0.20.";
    default:
      return std::string("The address is not a valid URL: ") + curl_url_strerror(parsed) + ".";
  }
  const Part host = GetPart(url.get(), CURLUPART_HOST);
  if (!host || !*host.get())
    return "The address names no host: give the box's IP address or name, such as 192.168.0.20.";
  // A port read back as "0" gets the same sentence as a bad port number; an address with no port
  // gets no port part and passes.
  if (const Part port = GetPart(url.get(), CURLUPART_PORT); port && std::string(port.get()) == "0")
    return "The port after ':' is a number from 1 to 65535.";
  return std::nullopt;
}
