#pragma once
// The station's second object: the login service and the project collection source.
#include "platform/Unknown.h"

struct IKelAStationSession : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("C8741366-2C67-4FDF-B88B-1D6ECDB18C6E");
  virtual HRESULT Reserved3() = 0;                        // slot 3, E_NOTIMPL
  virtual HRESULT GetProjectSource(IUnknown** out) = 0;   // slot 4: the projects' root object

 protected:
  ~IKelAStationSession() = default;
};
