#pragma once
#include "suite/IKelALuventoProjectProcess.h"

// Creates one project in the store of the root object it is given.
class CKelLuventoProjectProcess final : public ComObject<KELLUVENTOOBJECTS::IKelALuventoProjectProcess> {
 public:
  HRESULT CreateProject(IUnknown* root, const std::string& name, const std::string& author,
                        const std::string& description, std::intptr_t ownerWindow,
                        KELLUVENTOOBJECTS::IKelALuventoProject** out) override;
};
