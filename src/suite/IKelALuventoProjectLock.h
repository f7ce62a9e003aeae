#pragma once
// A project's lock for one station instance.
#include <cstdint>

#include "platform/Unknown.h"

namespace KELLUVENTOOBJECTS {

struct IKelALuventoProjectLock : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("1B5DFBAB-AA41-4CDE-ADF7-AF5B89DC9919");
  // 0x8004A065 while another application holds the project.
  virtual HRESULT Lock(std::intptr_t mainWindow) = 0;  // slot 3
  virtual HRESULT Unlock() = 0;                        // slot 4

 protected:
  ~IKelALuventoProjectLock() = default;
};

}  // namespace KELLUVENTOOBJECTS
