/*
 * Keeps a time and at most one packet list under a mutex; putting a list replaces the one held
 * before.
 */
#include "suite/KelAPacketCarrier.h"

#include "suite/PropertyAccess.h"

HRESULT CKelAPacketCarrier::get_Time(FileTime* out) { return GetLocked(mutex_, time_, out); }
HRESULT CKelAPacketCarrier::put_Time(FileTime v) { return PutLocked(mutex_, time_, v); }

HRESULT CKelAPacketCarrier::GetContent(std::int32_t flags, const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (flags != 0) return E_INVALIDARG;
  ComPtr<IKelAPacketList> list;
  {
    std::lock_guard lock(mutex_);
    // Only the pointer is taken under the lock; the QueryInterface below runs without it.
    list = list_;
  }
  // S_FALSE with out null tells a carrier without a list apart from a failure.
  if (!list) return S_FALSE;
  return list->QueryInterface(iid, out);
}

HRESULT CKelAPacketCarrier::HasContent(std::int16_t* out) {
  if (!out) return E_POINTER;
  std::lock_guard lock(mutex_);
  *out = list_ ? 1 : 0;
  return S_OK;
}

HRESULT CKelAPacketCarrier::PutList(IKelAPacketList* list) {
  std::lock_guard lock(mutex_);
  list_ = ComPtr<IKelAPacketList>(list);
  return S_OK;
}
