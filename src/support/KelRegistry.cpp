/*
 * Wraps one registry hive with a current key path: Open checks that the key exists and may be
 * opened as asked, then remembers it; ReadText queries the current key and records the result,
 * type and size of that read.
 */
#include "support/KelRegistry.h"

namespace KelUtil {

CKelRegistry::CKelRegistry(bool machine, bool readOnly)
    : hive_(machine ? &RegistryHive::LocalMachine() : &RegistryHive::CurrentUser()), readOnly_(readOnly) {}

bool CKelRegistry::Open(std::string keyPath) {
  if (!keyPath.empty() && keyPath.back() == '\\') keyPath.pop_back();
  bool exists = hive_->KeyExists(keyPath);
  lastResult_ = exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  // A writable object on a read-only hive fails even though the key exists.
  if (exists && !readOnly_ && hive_->IsReadOnly()) lastResult_ = ERROR_ACCESS_DENIED;  // full access refused
  if (lastResult_ != ERROR_SUCCESS) return false;
  key_ = keyPath;
  return true;
}

std::string CKelRegistry::ReadText(const std::string& valueName) {
  lastType_.reset();
  lastSize_ = 0;
  if (!key_) {
    lastResult_ = ERROR_FILE_NOT_FOUND;
    return {};
  }
  RegistryValue v;
  lastResult_ = hive_->QueryValue(*key_, valueName, v);
  if (lastResult_ != ERROR_SUCCESS) return {};
  lastType_ = v.type;
  // The size as the registry reports it: four for a number, else the text's length plus its
  // terminating zero, so "abc" gives 4.
  lastSize_ = v.type == RegistryValue::Type::Dword ? 4 : v.text.size() + 1;
  return v.type == RegistryValue::Type::Text ? v.text : std::string();
}

}  // namespace KelUtil
