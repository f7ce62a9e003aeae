#pragma once
// The query of the subject/observer scheme: an object hands out the facet that answers a
// GUID (its own class GUID or one of its interfaces), without taking a reference.
#include "platform/Guid.h"

struct IQueryGuid {
  static constexpr GUID IID = GUID::FromLiteral("8407B2B1-4B5E-11D3-AF1B-006008AFE059");
  // The facet, or null when the object does not answer the GUID.
  virtual void* QueryGuid(const GUID& guid) = 0;

 protected:
  ~IQueryGuid() = default;
};
