/*
 * Reads the gateway's settings from the machine hive and splits the host setting into brokers. It
 * also makes the random part of the client id, kept in a file shared by all callers, and reads the
 * broker password from a file that only its owner may read. Read clamps or defaults each value,
 * and Brokers quotes every entry it rejects in problem.
 */
#include "suite/mqtt/KelMqttSettings.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "platform/RegistryHive.h"

CKelMqttSettings CKelMqttSettings::Read(RegistryHive& machine) {
  CKelMqttSettings s;
  s.enabled = machine.DwordOr(kKey, "Enabled", 0) != 0;
  s.host = machine.TextOr(kKey, "Host", s.host);
  std::uint32_t port = machine.DwordOr(kKey, "Port", static_cast<std::uint32_t>(s.port));
  // A port outside 1 to 65535 falls back to 1883; for example 70000 gives 1883.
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
  // A prefix made only of slashes also ends up empty here and gets the default.
  if (s.discoveryPrefix.empty()) s.discoveryPrefix = "homeassistant";
  s.deviceDiscovery = machine.DwordOr(kKey, "HomeAssistantDeviceDiscovery", 0) != 0;
  // A stored 0 becomes 1.
  s.bufferSize = std::max<std::uint32_t>(1, machine.DwordOr(kKey, "BufferSize", s.bufferSize));
  const std::uint32_t connectTimeout = machine.DwordOr(kKey, "ConnectTimeout", 0);
  // A timeout of 0 or one above 600000 leaves the default.
  if (connectTimeout > 0 && connectTimeout <= 600000) s.connectTimeoutMs = static_cast<int>(connectTimeout);
  return s;
}

std::string CKelMqttBroker::Name() const {
  // Any colon marks the host as IPv6 and brackets it: "::1" with 1883 gives "[::1]:1883", while
  // "mq" with 8883 gives "mq:8883".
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
    // Empty entries, as in "a,,b" or after a trailing comma, are skipped without a problem.
    if (entry.empty()) continue;
    CKelMqttBroker broker{std::string(entry), port};
    // "[v6 address]:port" or "[v6 address]"; "name:port"; a bare v6 address has several colons.
    std::string_view portText;
    // Without a closing bracket the whole entry stays the host; after "]" only ":port" is read, so
    // "[::1]:8884" gives ::1 with port 8884.
    if (entry.front() == '[') {
      const std::size_t close = entry.find(']');
      if (close != std::string_view::npos) {
        broker.host = std::string(entry.substr(1, close - 1));
        if (close + 1 < entry.size() && entry[close + 1] == ':') portText = entry.substr(close + 2);
      }
    } else if (const std::size_t colon = entry.rfind(':');
               colon != std::string_view::npos && entry.find(':') == colon) {
      // Reached only with exactly one colon; "fe80::1" has more, so it stays whole as the host
      // with the default port.
      broker.host = std::string(entry.substr(0, colon));
      portText = entry.substr(colon + 1);
    }
    // Port text that is not a whole number from 1 to 65535, or that follows an empty host, drops
    // the entry and quotes it in problem, comma-separated: "a:99999" and ":1883" both do. "name:"
    // leaves no port text and keeps the default port.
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

std::string CKelMqttSettings::ClientIdFor(const GUID& project, const std::string& randomPart) const {
  // A configured client id is used as it stands; otherwise it is built from the project and the
  // random part.
  return clientId.empty() ? "KelLuventoEditor-" + project.ToString36() + "-" + randomPart : clientId;
}

std::string MqttClientIdRandomPart(const std::string& folder, std::string& problem) {
  unsigned char bytes[8];
  char made[2 * sizeof bytes + 1];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    throw std::runtime_error("no random bytes");
  for (std::size_t i = 0; i < sizeof bytes; ++i) std::snprintf(made + 2 * i, 3, "%02x", bytes[i]);
  if (folder.empty()) {
    problem = "no folder to keep the client id in";
    // Without a folder nothing can be kept, so this call's fresh random part is used and the
    // problem is given.
    return made;
  }
  const std::string path = folder + "/mqtt-client-id";
  // Made once by whichever service comes first; the others read it.
  if (int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) {
    const bool written = ::write(fd, made, 2 * sizeof bytes) == static_cast<ssize_t>(2 * sizeof bytes);
    if (::close(fd) == 0 && written) return made;
    ::unlink(path.c_str());
  }
  std::ifstream in(path);
  std::string kept;
  // A kept id is used only if it is exactly 16 hex digits; otherwise this call's fresh part is
  // used and a problem is given.
  if (in >> kept && kept.size() == 2 * sizeof bytes &&
      std::all_of(kept.begin(), kept.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return kept;
  problem = "the client id cannot be kept in \"" + path + "\"";
  return made;
}

std::optional<std::string> ReadMqttPasswordFile(const std::string& path, std::string& problem) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = "the password file \"" + path + "\" is missing or not a regular file";
    return std::nullopt;
  }
  // The owner must be the effective user and no group or other bits may be set: 0600 and 0400
  // pass, 0640 is refused.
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
