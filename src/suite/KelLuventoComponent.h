#pragma once
#include "suite/IKelAComponent.h"

// The component a Luvento project names in its record; its text is the component's name.
class CKelLuventoComponent final : public ComObject<IKelAComponent, IKelAText> {
 public:
  HRESULT GetClassId(GUID* out) override;
  HRESULT GetText(std::string* out) override;
};
