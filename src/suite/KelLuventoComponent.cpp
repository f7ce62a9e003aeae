/*
 * Reports the Luvento component's class GUID and the fixed text "Luvento", each after checking the
 * out pointer.
 */
#include "suite/KelLuventoComponent.h"

#include "suite/SuiteIds.h"

HRESULT CKelLuventoComponent::GetClassId(GUID* out) {
  if (!out) return E_POINTER;
  *out = suite::CLSID_KelLuventoComponent;
  return S_OK;
}

HRESULT CKelLuventoComponent::GetText(std::string* out) {
  if (!out) return E_POINTER;
  *out = "Luvento";
  return S_OK;
}
