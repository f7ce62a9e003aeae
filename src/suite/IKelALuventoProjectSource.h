#pragma once
// The project's packet source: the project object's second interface.
#include "suite/IKelAPacketListener.h"

namespace KELLUVENTOOBJECTS {

struct IKelALuventoProjectSource : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("56295BFB-CDC9-41C2-8021-2A81FCB4DC7C");
  virtual HRESULT GetConnectionState(std::int32_t* out) = 0;  // slot 3
  // Slots 4 to 12 serve the suite's other programs; E_NOTIMPL here.
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT Reserved8() = 0;
  virtual HRESULT Reserved9() = 0;
  virtual HRESULT Reserved10() = 0;
  virtual HRESULT Reserved11() = 0;
  virtual HRESULT Reserved12() = 0;
  virtual HRESULT SetConnectionState(std::int32_t state) = 0;                        // slot 13
  virtual HRESULT Advise(IKelAPacketListener* listener, std::uint32_t* cookie) = 0;  // slot 14
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;                                // slot 15

 protected:
  ~IKelALuventoProjectSource() = default;
};

}  // namespace KELLUVENTOOBJECTS
