#include "suite/mqtt/KelMqttSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/RegistryHive.h"

namespace {

std::uint32_t Number(RegistryHive& hive, const char* name, std::uint32_t fallback) {
  RegistryValue v;
  if (hive.QueryValue(CKelMqttSettings::kKey, name, v) != ERROR_SUCCESS || v.type != RegistryValue::Type::Dword)
    return fallback;
  return v.dword;
}

std::string Text(RegistryHive& hive, const char* name, const std::string& fallback) {
  RegistryValue v;
  if (hive.QueryValue(CKelMqttSettings::kKey, name, v) != ERROR_SUCCESS || v.type != RegistryValue::Type::Text)
    return fallback;
  return v.text;
}

}  // namespace

CKelMqttSettings CKelMqttSettings::Read(RegistryHive& machine) {
  CKelMqttSettings s;
  s.enabled = Number(machine, "Enabled", 0) != 0;
  s.host = Text(machine, "Host", s.host);
  std::uint32_t port = Number(machine, "Port", static_cast<std::uint32_t>(s.port));
  s.port = port >= 1 && port <= 65535 ? static_cast<int>(port) : 1883;
  s.clientId = Text(machine, "ClientId", s.clientId);
  s.topicPrefix = Text(machine, "TopicPrefix", s.topicPrefix);
  while (!s.topicPrefix.empty() && s.topicPrefix.back() == '/') s.topicPrefix.pop_back();
  s.tls = Number(machine, "Tls", 0) != 0;
  s.caFile = Text(machine, "CaFile", s.caFile);
  s.userName = Text(machine, "UserName", s.userName);
  s.passwordFile = Text(machine, "PasswordFile", s.passwordFile);
  s.homeAssistantDiscovery = Number(machine, "HomeAssistantDiscovery", 0) != 0;
  s.discoveryPrefix = Text(machine, "HomeAssistantDiscoveryPrefix", s.discoveryPrefix);
  while (!s.discoveryPrefix.empty() && s.discoveryPrefix.back() == '/') s.discoveryPrefix.pop_back();
  if (s.discoveryPrefix.empty()) s.discoveryPrefix = "homeassistant";
  s.bufferSize = std::max<std::uint32_t>(1, Number(machine, "BufferSize", s.bufferSize));
  return s;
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
