#pragma once
#include <mutex>

#include "suite/IKelAPacketFade.h"
#include "suite/IKelAPacketValue.h"

// A packet value, with the fade time a write may carry; free-threaded, as the station's
// objects are.
class CKelAPacketValue final : public ComObject<IKelAPacketValue, IKelAPacketFade> {
 public:
  HRESULT get_Value(Variant* out) override;
  HRESULT put_Value(const Variant& v) override;
  HRESULT get_Status(std::int32_t* out) override;
  HRESULT put_Status(std::int32_t v) override;
  HRESULT get_Time(FileTime* out) override;
  HRESULT put_Time(FileTime v) override;
  HRESULT get_FadeMs(std::uint32_t* out) override;
  HRESULT put_FadeMs(std::uint32_t v) override;

 private:
  std::mutex mutex_;
  Variant value_;
  std::int32_t status_ = 0;
  FileTime time_ = 0;
  std::uint32_t fadeMs_ = 0;
};
