#pragma once
// A registry key of the local machine or the current user, opened by its path and read
// by value name; remembers the outcome of the last read.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/RegistryHive.h"

namespace KelUtil {

class CKelRegistry {
 public:
  CKelRegistry(bool machine, bool readOnly);
  CKelRegistry(RegistryHive& hive, bool readOnly) : hive_(&hive), readOnly_(readOnly) {}
  virtual ~CKelRegistry() = default;

  // A trailing backslash is ignored. On failure the previous key stays current.
  bool Open(std::string keyPath);
  // The text, or an empty text when the value is missing, empty or not a text.
  std::string ReadText(const std::string& valueName);

  long LastResult() const { return lastResult_; }
  std::optional<RegistryValue::Type> LastType() const { return lastType_; }
  std::size_t LastSize() const { return lastSize_; }

 private:
  RegistryHive* hive_;
  bool readOnly_;
  std::optional<std::string> key_;
  long lastResult_ = ERROR_SUCCESS;
  std::optional<RegistryValue::Type> lastType_;
  std::size_t lastSize_ = 0;
};

}  // namespace KelUtil
