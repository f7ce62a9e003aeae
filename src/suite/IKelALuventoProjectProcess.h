#pragma once
// Creates projects; a fresh object for each creation.
#include <cstdint>
#include <string>

#include "suite/IKelALuventoProject.h"

namespace KELLUVENTOOBJECTS {

struct IKelALuventoProjectProcess : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("31BC93A3-BBC5-45BD-A461-FEA1BE5C9D91");
  // name is followed by ".Luvento", as the organizer passes it.
  virtual HRESULT CreateProject(IUnknown* root, const std::string& name, const std::string& author,
                                const std::string& description, std::intptr_t ownerWindow,
                                IKelALuventoProject** out) = 0;  // slot 3

 protected:
  ~IKelALuventoProjectProcess() = default;
};

}  // namespace KELLUVENTOOBJECTS
