#pragma once
// A message of the application model: a type, and a count that starts at 1 for its
// creator; the last release destroys it.
#include <atomic>
#include <cstdint>

#include "app/IMessage.h"

class CAppMsg : public IMessage {
 public:
  static constexpr GUID CLSID = GUID::FromLiteral("2B30B06A-F137-4766-B170-16AC3CDC2095");

  explicit CAppMsg(std::uint32_t type) : type_(type) {}
  CAppMsg(const CAppMsg&) = delete;
  CAppMsg& operator=(const CAppMsg&) = delete;

  void* QueryGuid(const GUID& guid) override;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;

  std::uint32_t GetType() const { return type_; }

 protected:
  virtual ~CAppMsg() = default;

 private:
  std::atomic<std::uint32_t> refs_{1};
  std::uint32_t type_;
};
