/*
 * Answers count and lookup over the vector given at construction; an item comes back through its
 * own QueryInterface, so an unsupported iid fails there.
 */
#include "suite/KelACollection.h"

HRESULT CKelACollection::get_Count(std::int32_t* out) {
  if (!out) return E_POINTER;
  *out = static_cast<std::int32_t>(items_.size());
  return S_OK;
}

HRESULT CKelACollection::GetItem(std::int32_t index, const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return E_INVALIDARG;
  return items_[static_cast<std::size_t>(index)]->QueryInterface(iid, out);
}
