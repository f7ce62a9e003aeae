#pragma once
// A value with its status and time, carried inside a data-point packet.
#include "platform/FileTime.h"
#include "platform/Unknown.h"
#include "platform/Variant.h"

struct IKelAPacketValue : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("50A50EA3-3492-4D0D-8FCE-C24D9F460BAD");
  virtual HRESULT get_Value(Variant* out) = 0;       // slot 3
  virtual HRESULT put_Value(const Variant& v) = 0;   // slot 4
  virtual HRESULT get_Status(std::int32_t* out) = 0; // slot 5
  virtual HRESULT put_Status(std::int32_t v) = 0;    // slot 6
  virtual HRESULT get_Time(FileTime* out) = 0;       // slot 7
  virtual HRESULT put_Time(FileTime v) = 0;          // slot 8

 protected:
  ~IKelAPacketValue() = default;
};
