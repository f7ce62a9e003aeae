#pragma once
// Property get and put under an object's own lock: the suite's objects are called from
// any thread.
#include <mutex>

#include "platform/HResult.h"

template <class T>
HRESULT GetLocked(std::mutex& m, const T& field, T* out) {
  if (!out) return E_POINTER;
  std::lock_guard lock(m);
  *out = field;
  return S_OK;
}

template <class T>
HRESULT PutLocked(std::mutex& m, T& field, const T& value) {
  std::lock_guard lock(m);
  field = value;
  return S_OK;
}
