#pragma once
// The station's first object: the way to the station's session.
#include "platform/Unknown.h"

struct IKelAStationSite : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("D1328B17-AD32-4BA6-B251-94A5A5BD3355");
  virtual HRESULT GetStationName(std::string* out) = 0;  // slot 3
  virtual HRESULT Reserved4() = 0;                       // slot 4, E_NOTIMPL
  virtual HRESULT GetSession(IUnknown** out) = 0;        // slot 5: the second object

 protected:
  ~IKelAStationSite() = default;
};
