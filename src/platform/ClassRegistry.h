#pragma once
// The in-process class registry: components register a factory under their class id,
// callers create instances by class id and interface id.
#include <functional>

#include "platform/Unknown.h"

using ClassFactory = std::function<ComPtr<IUnknown>()>;

void CoRegisterClass(const GUID& clsid, ClassFactory factory);
void CoUnregisterClass(const GUID& clsid);

// REGDB_E_CLASSNOTREG for an unknown class, E_NOINTERFACE when the object lacks the
// interface, E_OUTOFMEMORY when the factory gives nothing.
HRESULT CoCreateInstance(const GUID& clsid, const GUID& iid, void** out);

template <class T>
HRESULT CoCreateInstance(const GUID& clsid, ComPtr<T>& out) {
  return CoCreateInstance(clsid, T::IID, out.PutVoid());
}
