/*
 * Turns the settings file and the command line into BoxSimSettings and BoxSimOptions, and decides
 * which paths need Digest. ReadBoxSimSettings only overwrites the keys the file names, so the rest
 * keep their defaults, and it stops at the first bad line. main reads the file first and then lets
 * the options replace port and bind. Error messages name the file, the line and, for an unknown
 * key, the key, but not the value.
 */
#include "BoxSimSettings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

namespace {

// Strips spaces, tabs and carriage returns, so CRLF files read like LF ones: "  port = 1 \r"
// becomes "port = 1". Text that is all blanks gives an empty string.
std::string Trim(const std::string& text) {
  const char* space = " \t\r";
  std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// from_chars takes no leading '+' or blank, and the whole text must be consumed: "80x" and ""
// fail, and "-1" parses but fails the range check. A number too big for int fails with
// result_out_of_range.
std::optional<int> ParsePort(const std::string& text) {
  int port = -1;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || ptr != text.data() + text.size() || port < 0 || port > 65535) return std::nullopt;
  return port;
}

// For an unsigned target from_chars refuses a minus sign, so "-5" fails, and "0" fails the range
// check.
std::optional<unsigned> ParseSeconds(const std::string& text) {
  unsigned seconds = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec != std::errc() || ptr != text.data() + text.size() || seconds < 1 || seconds > 3600) return std::nullopt;
  return seconds;
}

}  // namespace

// Without a user nothing asks for Digest, whatever protectedPath says.
bool BoxSimSettings::DemandsDigest(const std::string& path) const {
  if (!DigestEnabled()) return false;
  if (protectedPath == "/") return true;
  // "/secure" covers "/secure" and "/secure/box", not "/securebox".
  if (path.rfind(protectedPath, 0) != 0) return false;
  // Relies on protectedPath being non-empty, which the default and the reader's leading-'/' rule
  // ensure. With "/secure", the path "/securebox" matches as a prefix, but path[7] is 'b' and the
  // last character is 'e', so it is refused. With "/secure/", "/secure/box" passes because the
  // prefix already ends at a '/'.
  return path.size() == protectedPath.size() || path[protectedPath.size()] == '/' || protectedPath.back() == '/';
}

std::optional<BoxSimSettingsError> ReadBoxSimSettings(const std::filesystem::path& file, BoxSimSettings& settings) {
  std::ifstream in(file);
  if (!in) return BoxSimSettingsError{"cannot read the settings file " + file.string()};
  std::string line;
  // Counts every line, blank and comment lines too, so the number in a message is the file's own
  // line.
  int number = 0;
  bool passwordGiven = false;
  while (std::getline(in, line)) {
    ++number;
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    std::string where = file.string() + ":" + std::to_string(number) + ": ";
    // Split at the first '=' only, so a value such as a password may itself contain '='.
    std::size_t eq = trimmed.find('=');
    if (eq == std::string::npos) return BoxSimSettingsError{where + "expected key = value"};
    std::string key = Trim(trimmed.substr(0, eq));
    std::string value = Trim(trimmed.substr(eq + 1));
    // A key given twice keeps its last value.
    if (key == "port") {
      auto port = ParsePort(value);
      if (!port) return BoxSimSettingsError{where + "port must be 0..65535"};
      settings.port = *port;
    } else if (key == "bind") {
      settings.bind = value;
    } else if (key == "realm") {
      settings.realm = value;
    } else if (key == "user") {
      settings.user = value;
    } else if (key == "password") {
      settings.password = value;
      // Set even for an empty password, so that "password =" with no user is still caught below.
      passwordGiven = true;
    } else if (key == "connection-timeout") {
      auto seconds = ParseSeconds(value);
      if (!seconds) return BoxSimSettingsError{where + "connection-timeout must be 1..3600 seconds"};
      settings.connectionTimeoutSeconds = *seconds;
    } else if (key == "protected-path") {
      if (value.empty() || value[0] != '/') return BoxSimSettingsError{where + "protected-path must start with /"};
      settings.protectedPath = value;
    } else {
      return BoxSimSettingsError{where + "unknown key \"" + key + "\""};
    }
  }
  // Checked after the whole file, so "user" may come after "password". Without this check, a
  // password with no user would be dropped without a word, since only the user turns Digest on.
  if (passwordGiven && settings.user.empty()) return BoxSimSettingsError{file.string() + ": a password without a user"};
  return std::nullopt;
}

std::filesystem::path DefaultBoxSimSettingsFile() {
  std::filesystem::path base;
  // An empty XDG_CONFIG_HOME counts as unset. With neither variable set the result is an empty
  // path, which main takes as no default file.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "KelC" / "luvento-box-sim.conf";
}

std::optional<std::string> ParseBoxSimOptions(const std::vector<std::string>& args, BoxSimOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inlineValue;
    // Only "--" options take an inline value: "--port=9000" becomes the option "--port" with the
    // value "9000".
    if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    // A stray word could be a password typed in the wrong place: it is not repeated.
    if (arg.rfind("-", 0) != 0) return "unexpected argument #" + std::to_string(i + 1) + " (only options are taken)";
    // arg has already lost any "=value", so "--pasword=secret" is reported as "--pasword" alone.
    if (arg != "--port" && arg != "--bind" && arg != "--config") return "unknown option " + arg;
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < args.size()) {
      // Takes the next argument as the value even when it starts with '-', and skips past it; a
      // repeated option keeps its last value.
      value = args[++i];
    } else {
      return arg + " needs a value";
    }
    if (arg == "--port") {
      auto port = ParsePort(value);
      if (!port) return "--port must be 0..65535";
      options.port = port;
    } else if (arg == "--bind") {
      options.bind = value;
    } else {
      options.config = value;
    }
  }
  return std::nullopt;
}

const char* const kBoxSimUsage =
    "luvento-box-sim [--port N] [--bind ADDRESS] [--config FILE]\n"
    "\n"
    "Behaves like a Luvento box: takes the box's GET requests (Room=0..15 and the\n"
    "parameters R G B W TK ACV Lightness X Y LBManual, or no Room for all rooms),\n"
    "keeps the last values of its eight rooms (0..7) and shows them live.\n"
    "\n"
    "  --port N         port to listen on (default 8088; 0 picks a free port)\n"
    "  --bind ADDRESS   numeric IPv4 or IPv6 address (default 127.0.0.1)\n"
    "  --config FILE    settings file (default $XDG_CONFIG_HOME/KelC/luvento-box-sim.conf,\n"
    "                   used when it exists); the command line wins over the file\n"
    "  --help           this text\n"
    "  --version        the program's name and version\n"
    "\n"
    "Settings file, one \"key = value\" a line, \"#\" starts a comment:\n"
    "  port = 8088\n"
    "  bind = 127.0.0.1\n"
    "  realm = Luvento box\n"
    "  user = installer          # names a user: Digest authentication is demanded\n"
    "  password = ...            # only here, never on the command line\n"
    "  protected-path = /secure  # box requests under this path need Digest; \"/\" for all\n"
    "  connection-timeout = 5    # seconds a connection may stay silent, request included\n"
    "\n"
    "Pages:\n"
    "  GET /                 the live page with the eight rooms\n"
    "  GET /state            JSON: per room the last value of every parameter\n"
    "  GET <path>?<query>    a box request, on \"/\" or any other path but /state;\n"
    "                        malformed ones get 400, rooms 8..15 get 200 and are ignored\n";
