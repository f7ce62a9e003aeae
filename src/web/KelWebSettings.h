#pragma once
// The control page's settings, kept in the machine store under "...\KelLuventoEditor\Web".
// Off unless "Enabled" is 1. With "CertFile" and "KeyFile" the page is served over HTTPS;
// without them only on a loopback address, where nobody else can listen in.
#include <cstdint>
#include <optional>
#include <string>

class RegistryHive;

struct CKelWebSettings {
  static constexpr const char* kKey = "Software\\Morvanti\\KelC\\KelLuventoEditor\\Web";

  bool enabled = false;
  int port = 8443;
  std::string bindAddress = "127.0.0.1";
  std::string certFile;  // PEM
  std::string keyFile;   // PEM, readable by the service only
  // How often a silent live stream says that it is still there ("HeartbeatSeconds",
  // 1 to 60): a page that hears nothing for two of them takes itself as cut off.
  int heartbeatSeconds = 15;

  static CKelWebSettings Read(RegistryHive& machine);

  bool UsesTls() const { return !certFile.empty() || !keyFile.empty(); }
  // Why the page cannot be served with these settings (plain HTTP away from loopback,
  // half a key pair, an address that is not numeric); nothing when it can.
  std::optional<std::string> Refusal() const;
};

// Whether a numeric IPv4 or IPv6 address is a loopback address (127.0.0.0/8, ::1).
bool IsLoopbackAddress(const std::string& address);
