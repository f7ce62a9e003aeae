/*
 * Reads and writes settings below "Software\<company>\<product>" in one hive. Every call goes
 * through OpenSection, which builds the key path and, in a writable store on a writable hive,
 * creates a missing key; reads fall back to their default whenever the path or value cannot be
 * had, writes return false.
 */
#include "support/RegistryAccess.h"

#include <cstring>

#include "platform/RegistryHive.h"

CRegistryAccess::CRegistryAccess(bool readOnly) : readOnly_(readOnly), root_(&RegistryHive::LocalMachine()) {}

void CRegistryAccess::SetPath(const std::string& company, const std::string& product,
                              const std::optional<std::string>& application) {
  // Until SetPath sets a company, OpenSection finds no path and every read gives its default.
  if (!company_.empty()) return;
  company_ = company;
  product_ = product;
  application_ = application;
}

std::optional<std::string> CRegistryAccess::OpenSection(const std::string& section) const {
  if (company_.empty()) return std::nullopt;
  std::string path = "Software";
  // "Software" always exists in a real hive; a fresh hive file has to be given it.
  for (const std::string* part : {&company_, &product_, application_ ? &*application_ : nullptr, &section})
    if (part) path += "\\" + *part;
  if (root_->KeyExists(path)) return path;
  // A missing key in a read-only store or hive gives no path, so reads give their defaults and
  // writes false.
  if (readOnly_ || root_->IsReadOnly() || root_->CreateKey(path) != ERROR_SUCCESS) return std::nullopt;
  return path;
}

std::uint32_t CRegistryAccess::ReadNumber(const std::string& section, const std::string& value,
                                          std::uint32_t defaultValue) const {
  auto path = OpenSection(section);
  RegistryValue v;
  if (!path || root_->QueryValue(*path, value, v) != ERROR_SUCCESS) return defaultValue;
  if (v.type == RegistryValue::Type::Dword) return v.dword;
  // The value's first four bytes, whatever its type: a short text fits, a longer one does not.
  if (v.text.size() + 1 > 4) return defaultValue;
  std::uint32_t number = 0;
  std::memcpy(&number, v.text.c_str(), v.text.size() + 1);
  return number;
}

std::string CRegistryAccess::ReadText(const std::string& section, const std::string& value,
                                      const std::string& defaultValue) const {
  auto path = OpenSection(section);
  RegistryValue v;
  if (!path || root_->QueryValue(*path, value, v) != ERROR_SUCCESS || v.type != RegistryValue::Type::Text)
    return defaultValue;
  return v.text;
}

bool CRegistryAccess::WriteNumber(const std::string& section, const std::string& value, std::uint32_t number) {
  auto path = OpenSection(section);
  return path && root_->SetValue(*path, value, RegistryValue::Dword(number)) == ERROR_SUCCESS;
}

bool CRegistryAccess::WriteText(const std::string& section, std::optional<std::string_view> value,
                                std::optional<std::string_view> text) {
  auto path = OpenSection(section);
  if (!path) return false;
  // Without a value name the text is ignored and the section key itself is deleted.
  if (!value) return root_->DeleteKey(*path) == ERROR_SUCCESS;
  if (!text) return root_->DeleteValue(*path, std::string(*value)) == ERROR_SUCCESS;
  return root_->SetValue(*path, std::string(*value), RegistryValue::Text(std::string(*text))) == ERROR_SUCCESS;
}
