#include "web/KelWebSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "platform/RegistryHive.h"

namespace {

std::uint32_t Number(RegistryHive& hive, const char* name, std::uint32_t fallback) {
  RegistryValue v;
  if (hive.QueryValue(CKelWebSettings::kKey, name, v) != ERROR_SUCCESS || v.type != RegistryValue::Type::Dword)
    return fallback;
  return v.dword;
}

std::string Text(RegistryHive& hive, const char* name, const std::string& fallback) {
  RegistryValue v;
  if (hive.QueryValue(CKelWebSettings::kKey, name, v) != ERROR_SUCCESS || v.type != RegistryValue::Type::Text)
    return fallback;
  return v.text;
}

bool IsNumericAddress(const std::string& address) {
  in_addr v4{};
  in6_addr v6{};
  return inet_pton(AF_INET, address.c_str(), &v4) == 1 || inet_pton(AF_INET6, address.c_str(), &v6) == 1;
}

}  // namespace

CKelWebSettings CKelWebSettings::Read(RegistryHive& machine) {
  CKelWebSettings s;
  s.enabled = Number(machine, "Enabled", 0) != 0;
  // 0 asks the system for a free port (tests); anything beyond 65535 keeps the default.
  const std::uint32_t port = Number(machine, "Port", static_cast<std::uint32_t>(s.port));
  s.port = port <= 65535 ? static_cast<int>(port) : 8443;
  s.bindAddress = Text(machine, "BindAddress", s.bindAddress);
  s.certFile = Text(machine, "CertFile", s.certFile);
  s.keyFile = Text(machine, "KeyFile", s.keyFile);
  return s;
}

std::optional<std::string> CKelWebSettings::Refusal() const {
  if (!IsNumericAddress(bindAddress))
    return "the page's BindAddress \"" + bindAddress + "\" is not a numeric IPv4 or IPv6 address";
  if (certFile.empty() != keyFile.empty()) return "the page needs both CertFile and KeyFile for HTTPS";
  if (!UsesTls() && !IsLoopbackAddress(bindAddress))
    return "the page is not served over plain HTTP on " + bindAddress +
           ", where anyone on the network could read the passwords; set CertFile and KeyFile for HTTPS or bind "
           "to 127.0.0.1";
  return std::nullopt;
}

bool IsLoopbackAddress(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  return false;
}
