/*
 * Keeps one hive both as a map of lower-case paths in memory and as a text file. Reads go through
 * RefreshLocked, which parses the file again only when its stamp has changed. Changes go through
 * ModifyLocked, which takes the lock file, rereads, applies the change to a copy, keeps a damaged
 * original once and replaces the file. It adopts the copy only after the write succeeds. The query
 * and change calls hold mutex_ around all of this.
 */
#include "platform/RegistryHive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "platform/FileTime.h"

namespace fs = std::filesystem;

namespace {

// The unsigned char cast keeps tolower defined for bytes above 0x7F.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// "A\\B\\" and "\\A\\B" name the same key as "A\\B".
std::string NormalisePath(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  while (!path.empty() && path.front() == '\\') path.erase(0, 1);
  return path;
}

// Empty for a top-level key, so walking Parent from "A\\B" visits "A" and then stops.
std::string Parent(const std::string& path) {
  std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Combines inode, size and nanosecond modification time, so a file replaced under the same name or
// rewritten shows a new stamp; "missing" when stat fails, so a file created later is still
// noticed.
std::string FileStamp(const fs::path& file) {
  struct stat st{};
  if (stat(file.c_str(), &st) != 0) return "missing";
  return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
         "." + std::to_string(st.st_mtim.tv_nsec);
}

// Line breaks become \n and \r so a text stays on one line; ReadQuoted undoes this.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
bool ReadQuoted(const std::string& text, std::size_t& pos, std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  out.clear();
  for (++pos; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    // A backslash takes the next character as it is, except n and r; false when the line ends
    // before the closing quote.
    if (c == '\\' && pos + 1 < text.size()) {
      char n = text[++pos];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += c;
    }
  }
  return false;
}

// One reporter shared by every hive.
std::function<void(const std::string&)>& ProblemReporter() {
  static std::function<void(const std::string&)> reporter;
  return reporter;
}

void ReportProblem(const std::string& text) {
  if (ProblemReporter()) ProblemReporter()(text);
  else std::fprintf(stderr, "%s\n", text.c_str());
}

// "hex:", "hex(2):", "hex(7):", "hex(b):" ...: the types kept as they stand.
bool IsHexType(const std::string& line, std::size_t pos) {
  if (line.compare(pos, 4, "hex:") == 0) return true;
  if (line.compare(pos, 4, "hex(") != 0) return false;
  std::size_t close = line.find("):", pos + 4);
  // At least one character between "(" and "):", all hex digits: "hex(7):" passes, "hex():" does
  // not.
  return close != std::string::npos && close > pos + 4 &&
         line.find_first_not_of("0123456789abcdefABCDEF", pos + 4) == close;
}

}  // namespace

RegistryHive::RegistryHive(fs::path file, bool readOnly) : file_(std::move(file)), readOnly_(readOnly) {}

void RegistryHive::SetProblemReporter(std::function<void(const std::string&)> reporter) {
  ProblemReporter() = std::move(reporter);
}

// Each unreadable line is skipped and only the first problem is kept in damage; the root key "" is
// always added, so the result is never empty.
RegistryHive::Keys RegistryHive::Parse(const std::string& text, std::optional<std::string>& damage) {
  Keys keys;
  keys[""] = Key{};
  std::istringstream in(text);
  std::string line;
  std::string current;  // lower-case path of the section being read; none before the first
  bool inSection = false;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (!damage) damage = "line " + std::to_string(number) + ": " + why;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    // Comment lines are not kept: Serialise writes none back.
    if (start == std::string::npos || line[start] == ';') continue;
    line = line.substr(start);
    if (number == 1 && (line == "REGEDIT4" || line.rfind("Windows Registry Editor", 0) == 0)) continue;
    if (line.front() == '[') {
      std::size_t close = line.rfind(']');
      if (close == std::string::npos) {
        fail("section without \"]\"");
        inSection = false;  // its values cannot be placed in a key: skipped up to the next section
        continue;
      }
      std::string path = NormalisePath(line.substr(1, close - 1));
      // Every missing parent is created too, and try_emplace keeps the spelling of a key seen
      // first: "[A\\B]" gives keys "a" and "a\\b".
      for (std::string p = path; !p.empty(); p = Parent(p)) keys.try_emplace(Lower(p), Key{p, {}});
      current = Lower(path);
      inSection = true;
      continue;
    }
    if (!inSection) {
      fail("value outside a section");
      continue;
    }
    std::string raw;  // set for a kept type: its text with the continuation lines
    std::size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
      pos = 1;
    } else if (!ReadQuoted(line, pos, name)) {
      fail("unreadable value name");
      continue;
    }
    if (pos >= line.size() || line[pos] != '=') {
      fail("\"=\" expected");
      continue;
    }
    ++pos;
    RegistryValue value;
    if (pos < line.size() && line[pos] == '"') {
      std::string t;
      if (!ReadQuoted(line, pos, t)) {
        fail("unterminated text");
        continue;
      }
      value = RegistryValue::Text(t);
    } else if (line.compare(pos, 6, "dword:") == 0 && line.size() - pos - 6 == 8 &&
               line.find_first_not_of("0123456789abcdefABCDEF", pos + 6) == std::string::npos) {
      // Exactly eight hex digits, as Serialise writes them: "dword:0000000a" is 10.
      value = RegistryValue::Dword(static_cast<std::uint32_t>(std::strtoul(line.c_str() + pos + 6, nullptr, 16)));
    } else if (IsHexType(line, pos)) {
      std::string kept = line.substr(pos);
      // Continuation lines are joined with "\n" so Serialise writes them back as lines, and number
      // counts them so later damage names the right line.
      for (std::string next; !kept.empty() && kept.back() == '\\' && std::getline(in, next); ++number) {
        if (!next.empty() && next.back() == '\r') next.pop_back();
        kept += "\n" + next;
      }
      value = RegistryValue::Raw(kept);
    } else {
      fail("unknown value type");
      continue;
    }
    // A name given twice in a section, in any case, keeps the last value and spelling.
    keys[current].values[Lower(name)] = {name, value};
  }
  return keys;
}

// Keys and values come out in lower-case map order, not the file's order; the root key is never
// written.
std::string RegistryHive::Serialise(const Keys& keys) {
  std::string out = "REGEDIT4\n";
  for (const auto& [lower, key] : keys) {
    if (lower.empty()) continue;
    out += "\n[" + key.name + "]\n";
    for (const auto& [lowerName, entry] : key.values) {
      const auto& [name, value] = entry;
      out += name.empty() ? "@" : "\"" + Escape(name) + "\"";
      if (value.type == RegistryValue::Type::Raw) {
        out += "=" + value.text + "\n";
      } else if (value.type == RegistryValue::Type::Dword) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08x", value.dword);
        out += std::string("=dword:") + buf + "\n";
      } else {
        out += "=\"" + Escape(value.text) + "\"\n";
      }
    }
  }
  return out;
}

void RegistryHive::RefreshLocked() {
  std::string stamp = FileStamp(file_);
  // keys_ is empty only before the first parse, since Parse always adds the root; a missing file
  // parses as empty text.
  if (stamp == loadedStamp_ && !keys_.empty()) return;
  loadedStamp_ = stamp;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  damage_.reset();
  keys_ = Parse(text.str(), damage_);
  // The same damage found again after a reload is not reported again.
  if (damage_ && *damage_ != reportedDamage_) {
    reportedDamage_ = *damage_;
    ReportProblem("The settings file " + file_.string() + " is damaged (" + *damage_ +
                  "); the lines that cannot be read are skipped.");
  }
}

// There is nothing to keep without damage, once this object has kept a copy, or with no file. A
// taken name gets "-1" up to "-999"; copy_file never overwrites, so when all are taken it fails
// and the write is refused.
bool RegistryHive::KeepDamagedLocked() {
  if (!damage_ || damagedKept_) return true;
  std::error_code ec;
  if (!fs::exists(file_, ec)) return true;
  const std::string stem = file_.string() + ".damaged-" + filetime::FormatLocal(SystemClock::Instance().Now(), "%Y%m%d-%H%M%S");
  std::string kept = stem;
  for (int suffix = 1; fs::exists(kept, ec) && suffix < 1000; ++suffix) kept = stem + "-" + std::to_string(suffix);
  fs::copy_file(file_, kept, fs::copy_options::none, ec);
  if (!ec) fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write, ec);
  if (ec) {
    ReportProblem("The damaged settings file " + file_.string() + " cannot be kept as " + kept + " (" + ec.message() +
                  "); it is not overwritten.");
    return false;
  }
  damagedKept_ = true;
  ReportProblem("The damaged settings file " + file_.string() + " was kept as " + kept + ".");
  return true;
}

// change edits a copy of the freshly reread keys, so its failure or a failed write leaves keys_
// unchanged.
long RegistryHive::ModifyLocked(const std::function<long(Keys&)>& change) {
  if (readOnly_) return ERROR_ACCESS_DENIED;
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  CFileLock lock;
  if (lock.Acquire(file_.string() + ".lock", true, true) != CFileLock::Result::Locked) return ERROR_ACCESS_DENIED;
  RefreshLocked();  // another process may have written since we last looked
  Keys changed = keys_;
  long rc = change(changed);
  if (rc != ERROR_SUCCESS) return rc;
  if (!KeepDamagedLocked()) return ERROR_WRITE_FAULT;
  if (std::error_code ec = WriteFileAtomically(file_, Serialise(changed), 0600)) {
    // Once per kind of failure: a full disk would otherwise repeat it for every value.
    if (ec.message() != reportedWriteError_) {
      reportedWriteError_ = ec.message();
      ReportProblem("The settings file " + file_.string() + " cannot be written: " + ec.message());
    }
    return ERROR_WRITE_FAULT;
  }
  reportedWriteError_.clear();
  keys_ = std::move(changed);
  // Stamping the written file stops the next RefreshLocked from parsing it again.
  loadedStamp_ = FileStamp(file_);
  return ERROR_SUCCESS;
}

bool RegistryHive::KeyExists(const std::string& path) {
  std::lock_guard guard(mutex_);
  RefreshLocked();
  return keys_.count(Lower(NormalisePath(path))) != 0;
}

long RegistryHive::CreateKey(const std::string& rawPath) {
  std::string path = NormalisePath(rawPath);
  std::lock_guard guard(mutex_);
  RefreshLocked();
  // An existing key needs no write, so the lock and the file are left alone.
  if (keys_.count(Lower(path))) return ERROR_SUCCESS;
  return ModifyLocked([&](Keys& keys) {
    // The chain is added again inside the lock, where the keys may have changed; try_emplace keeps
    // those present.
    for (std::string p = path; !p.empty(); p = Parent(p)) keys.try_emplace(Lower(p), Key{p, {}});
    return ERROR_SUCCESS;
  });
}

long RegistryHive::DeleteKey(const std::string& rawPath) {
  std::string lower = Lower(NormalisePath(rawPath));
  std::lock_guard guard(mutex_);
  return ModifyLocked([&](Keys& keys) {
    if (lower.empty() || !keys.count(lower)) return ERROR_FILE_NOT_FOUND;
    // In the sorted map the first key at or after "a\\" starts with it exactly when "a" has a
    // subkey; the root "" always gives ERROR_FILE_NOT_FOUND.
    auto child = keys.lower_bound(lower + "\\");
    if (child != keys.end() && child->first.rfind(lower + "\\", 0) == 0) return ERROR_ACCESS_DENIED;
    keys.erase(lower);
    return ERROR_SUCCESS;
  });
}

// Returns the last part of each key whose parent is the path, as first written; the empty path
// lists the top-level keys.
std::vector<std::string> RegistryHive::SubKeys(const std::string& rawPath) {
  std::string lower = Lower(NormalisePath(rawPath));
  std::lock_guard guard(mutex_);
  RefreshLocked();
  std::vector<std::string> names;
  for (const auto& [p, key] : keys_) {
    if (p.empty() || Lower(Parent(key.name)) != lower) continue;
    names.push_back(key.name.substr(key.name.rfind('\\') == std::string::npos ? 0 : key.name.rfind('\\') + 1));
  }
  return names;
}

// out is left untouched unless ERROR_SUCCESS is returned.
long RegistryHive::QueryValue(const std::string& path, const std::string& name, RegistryValue& out) {
  std::lock_guard guard(mutex_);
  RefreshLocked();
  auto key = keys_.find(Lower(NormalisePath(path)));
  if (key == keys_.end()) return ERROR_FILE_NOT_FOUND;
  auto value = key->second.values.find(Lower(name));
  if (value == key->second.values.end()) return ERROR_FILE_NOT_FOUND;
  out = value->second.second;
  return ERROR_SUCCESS;
}

// A name that differs only in case replaces the value and takes the new spelling.
long RegistryHive::SetValue(const std::string& path, const std::string& name, const RegistryValue& value) {
  std::string lower = Lower(NormalisePath(path));
  std::lock_guard guard(mutex_);
  return ModifyLocked([&](Keys& keys) {
    auto key = keys.find(lower);
    if (key == keys.end()) return ERROR_FILE_NOT_FOUND;
    key->second.values[Lower(name)] = {name, value};
    return ERROR_SUCCESS;
  });
}

long RegistryHive::DeleteValue(const std::string& path, const std::string& name) {
  std::string lower = Lower(NormalisePath(path));
  std::lock_guard guard(mutex_);
  return ModifyLocked([&](Keys& keys) {
    auto key = keys.find(lower);
    // Nothing is written when the key or the value is missing.
    if (key == keys.end() || !key->second.values.erase(Lower(name))) return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
  });
}

std::optional<std::string> RegistryHive::Damage() {
  std::lock_guard guard(mutex_);
  RefreshLocked();
  return damage_;
}

// The override variable comes first, then XDG_CONFIG_HOME, then .config under HOME, or under /tmp
// when HOME is unset or empty.
fs::path RegistryHive::UserHivePath() {
  if (const char* p = std::getenv("KELC_USER_REG"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return fs::path(x) / "KelC" / "user.reg";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".config" / "KelC" / "user.reg";
}

fs::path RegistryHive::MachineHivePath() {
  if (const char* p = std::getenv("KELC_MACHINE_REG"); p && *p) return p;
  if (fs::exists("/etc/KelC/system.reg")) return "/etc/KelC/system.reg";
  // The one installed with the program, beside its own folder.
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  // An empty path when the program's own path cannot be read; stat of it fails, so the hive reads
  // as missing.
  if (ec) return {};
  return program.parent_path() / LUVENTO_DATA_FROM_BIN / "system.reg";
}

// Built on first use, so the path is fixed by the environment at that moment.
RegistryHive& RegistryHive::CurrentUser() {
  static RegistryHive hive(UserHivePath(), false);
  return hive;
}

RegistryHive& RegistryHive::LocalMachine() {
  static RegistryHive hive(MachineHivePath(), true);
  return hive;
}

// A value of another type gives the fallback, as a missing one does.
std::uint32_t RegistryHive::DwordOr(const std::string& path, const std::string& name, std::uint32_t fallback) {
  RegistryValue v;
  if (QueryValue(path, name, v) != ERROR_SUCCESS || v.type != RegistryValue::Type::Dword) return fallback;
  return v.dword;
}

std::string RegistryHive::TextOr(const std::string& path, const std::string& name, const std::string& fallback) {
  RegistryValue v;
  if (QueryValue(path, name, v) != ERROR_SUCCESS || v.type != RegistryValue::Type::Text) return fallback;
  return v.text;
}
