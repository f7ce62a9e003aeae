#pragma once
// The suite's station: users, projects and packet sources.
#include "suite/IKelAPacketListener.h"

struct IKelAStation : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("EF320724-216F-4B4A-A648-5C07E972E738");
  virtual HRESULT Run() = 0;                                               // slot 3
  virtual HRESULT GetInstanceId(GUID* out) = 0;                            // slot 4
  virtual HRESULT GetDataFolder(std::string* out) = 0;                     // slot 5
  // Slots 6 to 12 serve the suite's administration tools; E_NOTIMPL here.
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT Reserved8() = 0;
  virtual HRESULT Reserved9() = 0;
  virtual HRESULT Reserved10() = 0;
  virtual HRESULT Reserved11() = 0;
  virtual HRESULT Reserved12() = 0;
  virtual HRESULT GetObject(const GUID& iid, void** out) = 0;              // slot 13
  virtual HRESULT Advise(IKelAPacketListener* listener, std::uint32_t* cookie) = 0;  // slot 14
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;                      // slot 15

 protected:
  ~IKelAStation() = default;
};
