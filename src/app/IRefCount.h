/*
 * The protected destructor keeps code from deleting an object through an IRefCount pointer.
 */
#pragma once
// Reference counting of the subject/observer scheme.
#include <cstdint>

#include "platform/Guid.h"

struct IRefCount {
  static constexpr GUID IID = GUID::FromLiteral("8407B2B0-4B5E-11D3-AF1B-006008AFE059");
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IRefCount() = default;
};
