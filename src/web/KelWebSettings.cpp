/*
 * Reads the control page's settings from the machine store and judges whether they can be served.
 * Read keeps a field's default when its value is missing or out of range. Refusal checks three
 * things in order and returns the first reason it finds: that the address is numeric, that the key
 * pair is whole, and that the page uses TLS or a loopback address.
 */
#include "web/KelWebSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "platform/RegistryHive.h"

namespace {

bool IsNumericAddress(const std::string& address) {
  in_addr v4{};
  in6_addr v6{};
  return inet_pton(AF_INET, address.c_str(), &v4) == 1 || inet_pton(AF_INET6, address.c_str(), &v6) == 1;
}

}  // namespace

CKelWebSettings CKelWebSettings::Read(RegistryHive& machine) {
  CKelWebSettings s;
  s.enabled = machine.DwordOr(kKey, "Enabled", 0) != 0;
  // 0 asks the system for a free port (tests); anything beyond 65535 keeps the default.
  const std::uint32_t port = machine.DwordOr(kKey, "Port", static_cast<std::uint32_t>(s.port));
  s.port = port <= 65535 ? static_cast<int>(port) : 8443;
  s.bindAddress = machine.TextOr(kKey, "BindAddress", s.bindAddress);
  s.certFile = machine.TextOr(kKey, "CertFile", s.certFile);
  s.keyFile = machine.TextOr(kKey, "KeyFile", s.keyFile);
  const std::uint32_t heartbeat =
      machine.DwordOr(kKey, "HeartbeatSeconds", static_cast<std::uint32_t>(s.heartbeatSeconds));
  // 0 or 61, for example, keeps the default of 15.
  if (heartbeat >= 1 && heartbeat <= 60) s.heartbeatSeconds = static_cast<int>(heartbeat);
  return s;
}

std::optional<std::string> CKelWebSettings::Refusal() const {
  // Checked first, so that a host name gets this reason and not the loopback one, which
  // IsLoopbackAddress would give because it answers false for any text that is not numeric.
  if (!IsNumericAddress(bindAddress))
    return "the page's BindAddress \"" + bindAddress + "\" is not a numeric IPv4 or IPv6 address";
  // Half a pair already makes UsesTls true, so this must be checked before the TLS test below.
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
