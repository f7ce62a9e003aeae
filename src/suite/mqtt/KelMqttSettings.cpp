#include "suite/mqtt/KelMqttSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/RegistryHive.h"

CKelMqttSettings CKelMqttSettings::Read(RegistryHive& machine) {
  CKelMqttSettings s;
  s.enabled = machine.DwordOr(kKey, "Enabled", 0) != 0;
  s.host = machine.TextOr(kKey, "Host", s.host);
  std::uint32_t port = machine.DwordOr(kKey, "Port", static_cast<std::uint32_t>(s.port));
  s.port = port >= 1 && port <= 65535 ? static_cast<int>(port) : 1883;
  s.clientId = machine.TextOr(kKey, "ClientId", s.clientId);
  s.topicPrefix = machine.TextOr(kKey, "TopicPrefix", s.topicPrefix);
  while (!s.topicPrefix.empty() && s.topicPrefix.back() == '/') s.topicPrefix.pop_back();
  s.tls = machine.DwordOr(kKey, "Tls", 0) != 0;
  s.caFile = machine.TextOr(kKey, "CaFile", s.caFile);
  s.userName = machine.TextOr(kKey, "UserName", s.userName);
  s.passwordFile = machine.TextOr(kKey, "PasswordFile", s.passwordFile);
  s.homeAssistantDiscovery = machine.DwordOr(kKey, "HomeAssistantDiscovery", 0) != 0;
  s.discoveryPrefix = machine.TextOr(kKey, "HomeAssistantDiscoveryPrefix", s.discoveryPrefix);
  while (!s.discoveryPrefix.empty() && s.discoveryPrefix.back() == '/') s.discoveryPrefix.pop_back();
  if (s.discoveryPrefix.empty()) s.discoveryPrefix = "homeassistant";
  s.deviceDiscovery = machine.DwordOr(kKey, "HomeAssistantDeviceDiscovery", 0) != 0;
  s.bufferSize = std::max<std::uint32_t>(1, machine.DwordOr(kKey, "BufferSize", s.bufferSize));
  const std::uint32_t connectTimeout = machine.DwordOr(kKey, "ConnectTimeout", 0);
  if (connectTimeout > 0 && connectTimeout <= 600000) s.connectTimeoutMs = static_cast<int>(connectTimeout);
  return s;
}

std::string CKelMqttBroker::Name() const {
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::vector<CKelMqttBroker> CKelMqttSettings::Brokers(std::string* problem) const {
  std::vector<CKelMqttBroker> brokers;
  auto trimmed = [](std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string_view();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
  };
  std::string_view rest = host;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view entry = trimmed(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (entry.empty()) continue;
    CKelMqttBroker broker{std::string(entry), port};
    // "[v6 address]:port" or "[v6 address]"; "name:port"; a bare v6 address has several colons.
    std::string_view portText;
    if (entry.front() == '[') {
      const std::size_t close = entry.find(']');
      if (close != std::string_view::npos) {
        broker.host = std::string(entry.substr(1, close - 1));
        if (close + 1 < entry.size() && entry[close + 1] == ':') portText = entry.substr(close + 2);
      }
    } else if (const std::size_t colon = entry.rfind(':');
               colon != std::string_view::npos && entry.find(':') == colon) {
      broker.host = std::string(entry.substr(0, colon));
      portText = entry.substr(colon + 1);
    }
    if (!portText.empty()) {
      int number = 0;
      const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), number);
      if (error != std::errc() || end != portText.data() + portText.size() || number < 1 || number > 65535 ||
          broker.host.empty()) {
        if (problem) *problem += (problem->empty() ? "" : ", ") + std::string("\"") + std::string(entry) + "\"";
        continue;
      }
      broker.port = number;
    }
    if (std::find(brokers.begin(), brokers.end(), broker) == brokers.end()) brokers.push_back(std::move(broker));
  }
  return brokers;
}

std::string CKelMqttSettings::ClientIdFor(const GUID& project) const {
  return clientId.empty() ? "KelLuventoEditor-" + project.ToString36() : clientId;
}

std::optional<std::string> ReadMqttPasswordFile(const std::string& path, std::string& problem) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = "the password file \"" + path + "\" is missing or not a regular file";
    return std::nullopt;
  }
  if (st.st_uid != geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    problem = "the password file \"" + path + "\" must belong to this user and be readable by nobody else (mode 0600)";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "the password file \"" + path + "\" cannot be read";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string password = text.str();
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  return password;
}
