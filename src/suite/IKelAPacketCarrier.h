#pragma once
// The envelope of one packet list: the unit that is sent and delivered.
#include "suite/IKelAPacketList.h"

struct IKelAPacketCarrier : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("F3AEC270-7C77-4121-81F8-C8F7CD37B075");
  virtual HRESULT get_Time(FileTime* out) = 0;                                       // slot 3
  virtual HRESULT put_Time(FileTime v) = 0;                                          // slot 4
  virtual HRESULT GetContent(std::int32_t flags, const GUID& iid, void** out) = 0;   // slot 5
  virtual HRESULT HasContent(std::int16_t* out) = 0;                                 // slot 6
  virtual HRESULT PutList(IKelAPacketList* list) = 0;                                // slot 7

 protected:
  ~IKelAPacketCarrier() = default;
};
