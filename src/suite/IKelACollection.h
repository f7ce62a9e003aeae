#pragma once
// A collection of objects: count and item by index.
#include "platform/Unknown.h"

struct IKelACollection : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("00660E2A-2961-4986-81F6-AA014052DB60");
  virtual HRESULT get_Count(std::int32_t* out) = 0;                                // slot 3
  virtual HRESULT Reserved4() = 0;                                                 // slot 4, E_NOTIMPL
  virtual HRESULT GetItem(std::int32_t index, const GUID& iid, void** out) = 0;    // slot 5

 protected:
  ~IKelACollection() = default;
};
