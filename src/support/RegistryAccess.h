#pragma once
// A settings store: one registry hive and access mode, addressed by section (a key below
// "Software\<company>\<product>[\<application>]") and value name, with a default for
// every read. Reads fall back to the default; writes report failure by their result.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class RegistryHive;

class CRegistryAccess {
 public:
  // The local machine hive until SetRoot says otherwise.
  explicit CRegistryAccess(bool readOnly);
  virtual ~CRegistryAccess() = default;

  // Takes effect the first time only; later calls are ignored while a company is set.
  void SetPath(const std::string& company, const std::string& product,
               const std::optional<std::string>& application = std::nullopt);
  void SetRoot(RegistryHive& root) { root_ = &root; }

  std::uint32_t ReadNumber(const std::string& section, const std::string& value, std::uint32_t defaultValue) const;
  std::string ReadText(const std::string& section, const std::string& value, const std::string& defaultValue) const;
  bool WriteNumber(const std::string& section, const std::string& value, std::uint32_t number);
  // No value name: the whole section key goes (not when it has subkeys of its own).
  // No text: the value goes.
  bool WriteText(const std::string& section, std::optional<std::string_view> value,
                 std::optional<std::string_view> text);

 private:
  // Opens (or, in a writable store, creates) every key down to the section.
  std::optional<std::string> OpenSection(const std::string& section) const;

  std::string company_;
  std::string product_;
  std::optional<std::string> application_;
  bool readOnly_;
  RegistryHive* root_;
};
