#pragma once
// One message between the suite and a program.
#include "platform/FileTime.h"
#include "platform/Unknown.h"
#include "platform/Variant.h"

struct IKelAPacket : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("AFEE13F1-6C5F-482E-9A34-ED58A8E4DE82");
  // Slots 3 and 4: a priority that other programs of the suite use; the editor does not.
  virtual HRESULT get_Priority(std::int32_t* out) = 0;
  virtual HRESULT put_Priority(std::int32_t v) = 0;
  virtual HRESULT get_Time(FileTime* out) = 0;          // slot 5
  virtual HRESULT put_Time(FileTime v) = 0;             // slot 6
  virtual HRESULT get_Source(GUID* out) = 0;            // slot 7
  virtual HRESULT put_Source(const GUID& v) = 0;        // slot 8
  virtual HRESULT get_Kind(std::int16_t* out) = 0;      // slot 9
  virtual HRESULT put_Kind(std::int16_t v) = 0;         // slot 10
  virtual HRESULT get_Code(std::int32_t* out) = 0;      // slot 11
  virtual HRESULT put_Code(std::int32_t v) = 0;         // slot 12
  virtual HRESULT get_Value(Variant* out) = 0;          // slot 13
  virtual HRESULT put_Value(const Variant& v) = 0;      // slot 14
  virtual HRESULT get_State(std::int32_t* out) = 0;     // slot 15
  virtual HRESULT put_State(std::int32_t v) = 0;        // slot 16
  virtual HRESULT get_DataPoint(GUID* out) = 0;         // slot 17
  virtual HRESULT put_DataPoint(const GUID& v) = 0;     // slot 18

 protected:
  ~IKelAPacket() = default;
};
