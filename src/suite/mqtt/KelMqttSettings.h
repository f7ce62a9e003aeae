#pragma once
// The MQTT gateway's settings, kept in the machine store under "...\KelLuventoEditor\MQTT".
// Off unless "Enabled" is 1. The password is never a setting: "PasswordFile" names a file
// that only its owner may read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Guid.h"

class RegistryHive;

// One broker the gateway may connect to.
struct CKelMqttBroker {
  std::string host;
  int port = 1883;
  std::string Name() const;  // "host:port", as the reports show it
  bool operator==(const CKelMqttBroker&) const = default;
};

struct CKelMqttSettings {
  static constexpr const char* kKey = "Software\\Morvanti\\KelC\\KelLuventoEditor\\MQTT";

  bool enabled = false;
  // One broker or several, comma separated ("a:1883,b:1883,c"): the nodes of a cluster or
  // the brokers of a bridge, tried in turn. A host without a port uses `port`.
  std::string host = "localhost";
  int port = 1883;
  std::string clientId;  // empty: "KelLuventoEditor-<project GUID>-<random part>"
  // Where the random part of the client id is kept across restarts (the station's folder).
  std::string stateFolder;
  std::string topicPrefix = "luvento";
  bool tls = false;
  std::string caFile;  // empty with TLS on: the system's certificate folder
  std::string userName;
  std::string passwordFile;
  // Data point and light states waiting for the broker, counted by topic (a newer state
  // replaces the waiting one); beyond this the state waiting longest is given up.
  std::uint32_t bufferSize = 10000;
  int keepAliveSeconds = 30;
  // Reconnection: the delay doubles from the first to the last value.
  int reconnectMinMs = 500;
  int reconnectMaxMs = 30000;
  // A broker that has not accepted the connection by then is left for the next one.
  int connectTimeoutMs = 5000;
  // Home Assistant discovery: the installations announced under this prefix.
  bool homeAssistantDiscovery = false;
  std::string discoveryPrefix = "homeassistant";
  // One discovery message per installation (Home Assistant's device-based discovery)
  // instead of one per entity.
  bool deviceDiscovery = false;

  static CKelMqttSettings Read(RegistryHive& machine);
  // randomPart: MqttClientIdRandomPart's; nobody can take the service's session by
  // guessing its id from the project.
  std::string ClientIdFor(const GUID& project, const std::string& randomPart) const;
  // The brokers named by `host`, in their order; an entry whose port does not parse is left
  // out and named in `problem`.
  std::vector<CKelMqttBroker> Brokers(std::string* problem = nullptr) const;
};

// The random part of the client id kept in `folder` (made there once, readable by the
// service only); a new one and a reason when it cannot be kept.
std::string MqttClientIdRandomPart(const std::string& folder, std::string& problem);

// The password from a regular file owned by this user and closed to everyone else; the
// trailing line break is dropped. Nothing and a reason (never the content) otherwise.
std::optional<std::string> ReadMqttPasswordFile(const std::string& path, std::string& problem);
