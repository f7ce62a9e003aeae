#include "box/BoxSession.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <string>

#include <atomic>
#include <mutex>

namespace {

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

// True for an address whose host is written as an IPv4 or IPv6 address.
bool HostIsAddress(const std::string& address) {
  CURLU* url = curl_url();
  if (!url) return false;
  char* host = nullptr;
  bool literal = false;
  if (curl_url_set(url, CURLUPART_URL, address.c_str(), CURLU_DEFAULT_SCHEME) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    std::string text = host;
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    unsigned char binary[sizeof(in6_addr)];
    literal = inet_pton(AF_INET, text.c_str(), binary) == 1 || inet_pton(AF_INET6, text.c_str(), binary) == 1;
  }
  curl_free(host);
  curl_url_cleanup(url);
  return literal;
}

}  // namespace

void InitialiseBoxTransport() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::shared_ptr<CLuventoBoxSession> CLuventoBoxSession::Open(const std::string& address, const std::string& userName,
                                                             const std::string& password,
                                                             const CLuventoBoxSettings& settings) {
  InitialiseBoxTransport();
  CURL* curl = curl_easy_init();
  if (!curl) return nullptr;
  std::shared_ptr<CLuventoBoxSession> session(new CLuventoBoxSession(curl));
  curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // in-memory cookie store for this box
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // libcurl walks its whole name cache at each look-up: in a building of thousands of
  // boxes that is thousands of entries a request. A box known by its address needs no
  // look-up, so it keeps nothing there.
  if (HostIsAddress(address)) curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings.requestTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
  // A url without a scheme is a box's address: libcurl would otherwise guess the protocol
  // from the host name ("ftp.example" as FTP).
  curl_easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "http");
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  // Credentials reach the box only through the options below, as Digest: an address that
  // still carried "user:password@" is refused rather than sent with them in the clear.
  curl_easy_setopt(curl, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
  if (!userName.empty()) {
    // Separate options, so that a colon in the user name cannot move into the password.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_DIGEST);
    curl_easy_setopt(curl, CURLOPT_USERNAME, userName.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  }
  return session;
}

namespace {

std::atomic<long> openSessions{0};

}  // namespace

CLuventoBoxSession::CLuventoBoxSession(void* handle) : handle_(handle) { ++openSessions; }

CLuventoBoxSession::~CLuventoBoxSession() {
  curl_easy_cleanup(static_cast<CURL*>(handle_));
  --openSessions;
}

long CLuventoBoxSession::OpenCount() { return openSessions.load(); }
