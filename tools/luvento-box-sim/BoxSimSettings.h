#pragma once
// The simulator's settings: where it listens and, when a user is named, the Digest
// credentials its protected paths demand. The password only ever comes from the settings
// file, so that it never shows in a process list or a shell history.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct BoxSimSettings {
  std::string bind = "127.0.0.1";
  int port = 8088;  // 0: any free port
  std::string realm = "Luvento box";
  std::string user;  // empty: no authentication anywhere
  std::string password;
  // Box requests on paths that start with this demand Digest when a user is named;
  // "/" protects every path. The page and /state never ask.
  std::string protectedPath = "/secure";
  // Seconds a connection may stay silent, request head included, before it is closed.
  unsigned connectionTimeoutSeconds = 5;

  bool DigestEnabled() const { return !user.empty(); }
  bool DemandsDigest(const std::string& path) const;
};

struct BoxSimSettingsError {
  std::string message;  // never holds a value read from the file
};

// "key = value" lines; blank lines and lines starting with "#" are skipped. Unknown keys
// are errors: a misspelt "password" must not quietly leave the box open.
std::optional<BoxSimSettingsError> ReadBoxSimSettings(const std::filesystem::path& file, BoxSimSettings& settings);

// $XDG_CONFIG_HOME/KelC/luvento-box-sim.conf, else ~/.config/KelC/luvento-box-sim.conf.
std::filesystem::path DefaultBoxSimSettingsFile();

struct BoxSimOptions {
  bool help = false;
  std::optional<int> port;
  std::optional<std::string> bind;
  std::optional<std::filesystem::path> config;
};

// Parses the arguments after the program name; on error the message names the option
// but never echoes its value (a password given by mistake must not be printed back).
std::optional<std::string> ParseBoxSimOptions(const std::vector<std::string>& args, BoxSimOptions& options);

extern const char* const kBoxSimUsage;
