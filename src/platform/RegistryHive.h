#pragma once
// One registry hive kept as a text file in the ".reg" export syntax:
//
//   REGEDIT4
//   [Software\Morvanti\KelC\KelLuventoEditor\Archives]
//   "MaxArchiveSize"=dword:0000000a
//   "Folder"="C:\\Data"
//   @="default value"
//
// Values of the other export types ("hex:", "hex(2):", "hex(7):", ...; continued over
// lines ending in "\") are kept as they stand and written back unchanged.
//
// Key and value names compare without regard to case. Every change is made under an
// advisory lock on "<file>.lock": the file is read again, changed and replaced
// atomically, so two processes never lose each other's values. A line that does not
// parse is skipped and the rest is read; the damage is reported once, and before the
// first write replaces a damaged file its original is kept beside it as
// "<name>.damaged-<date>-<time>". A write that fails is reported too.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Windows error codes the registry calls give.
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_INVALID_PARAMETER = 87;
constexpr long ERROR_WRITE_FAULT = 29;

struct RegistryValue {
  // Raw: any other export type, its text after "=" as it stands in the file.
  enum class Type { Text, Dword, Raw };
  Type type = Type::Text;
  std::string text;
  std::uint32_t dword = 0;

  static RegistryValue Text(std::string t) { return {Type::Text, std::move(t), 0}; }
  static RegistryValue Dword(std::uint32_t d) { return {Type::Dword, {}, d}; }
  static RegistryValue Raw(std::string t) { return {Type::Raw, std::move(t), 0}; }
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

class RegistryHive {
 public:
  RegistryHive(std::filesystem::path file, bool readOnly);

  const std::filesystem::path& File() const { return file_; }
  bool IsReadOnly() const { return readOnly_; }

  // Key paths are below the hive's root, parts separated by single backslashes.
  bool KeyExists(const std::string& path);
  // Creates the key and its missing parents. ERROR_ACCESS_DENIED in a read-only hive.
  long CreateKey(const std::string& path);
  // ERROR_ACCESS_DENIED when the key has subkeys; ERROR_FILE_NOT_FOUND when missing.
  long DeleteKey(const std::string& path);
  std::vector<std::string> SubKeys(const std::string& path);

  // An empty name addresses the key's default value ("@").
  long QueryValue(const std::string& path, const std::string& name, RegistryValue& out);
  // The value when it is there with that type, else the fallback.
  std::uint32_t DwordOr(const std::string& path, const std::string& name, std::uint32_t fallback);
  std::string TextOr(const std::string& path, const std::string& name, const std::string& fallback);
  long SetValue(const std::string& path, const std::string& name, const RegistryValue& value);
  long DeleteValue(const std::string& path, const std::string& name);

  // The first damage found in the file, if any ("line 7: ...").
  std::optional<std::string> Damage();

  // Where damaged hive files, the kept originals and failed writes are reported, once
  // per file and problem; standard error until the program sets its own (and again
  // after an empty function).
  static void SetProblemReporter(std::function<void(const std::string&)> reporter);

  // The hives of this user and this machine, at the places the environment names.
  static RegistryHive& CurrentUser();
  static RegistryHive& LocalMachine();
  static std::filesystem::path UserHivePath();
  static std::filesystem::path MachineHivePath();

 private:
  struct Key {
    std::string name;  // the path as first written, for saving
    std::map<std::string, std::pair<std::string, RegistryValue>> values;  // lower-case name -> (name, value)
  };
  using Keys = std::map<std::string, Key>;  // lower-case path -> key

  void RefreshLocked();
  // Keeps the damaged file as it is before its first replacement; false when it cannot.
  bool KeepDamagedLocked();
  long ModifyLocked(const std::function<long(Keys&)>& change);
  static Keys Parse(const std::string& text, std::optional<std::string>& damage);
  static std::string Serialise(const Keys& keys);

  std::filesystem::path file_;
  bool readOnly_;
  std::mutex mutex_;
  Keys keys_;
  std::string loadedStamp_;  // inode, size and change time of the file last read
  std::optional<std::string> damage_;
  std::string reportedDamage_;
  bool damagedKept_ = false;
  std::string reportedWriteError_;
};
