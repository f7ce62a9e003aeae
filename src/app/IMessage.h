#pragma once
// A notification of the subject/observer scheme: reference counted, identified by GUID.
#include "app/IQueryGuid.h"
#include "app/IRefCount.h"

struct IMessage : IQueryGuid, IRefCount {
  static constexpr GUID IID = GUID::FromLiteral("92627E6B-AC36-42D7-9720-B79DC327041C");

 protected:
  ~IMessage() = default;
};
