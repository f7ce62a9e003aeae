/*
 * Holds each packet property in its own field, all guarded by one mutex that the accessors take
 * for every read and write.
 */
#pragma once
#include <mutex>

#include "suite/IKelAPacket.h"

// One packet; free-threaded.
class CKelAPacket final : public ComObject<IKelAPacket> {
 public:
  HRESULT get_Priority(std::int32_t* out) override;
  HRESULT put_Priority(std::int32_t v) override;
  HRESULT get_Time(FileTime* out) override;
  HRESULT put_Time(FileTime v) override;
  HRESULT get_Source(GUID* out) override;
  HRESULT put_Source(const GUID& v) override;
  HRESULT get_Kind(std::int16_t* out) override;
  HRESULT put_Kind(std::int16_t v) override;
  HRESULT get_Code(std::int32_t* out) override;
  HRESULT put_Code(std::int32_t v) override;
  HRESULT get_Value(Variant* out) override;
  HRESULT put_Value(const Variant& v) override;
  HRESULT get_State(std::int32_t* out) override;
  HRESULT put_State(std::int32_t v) override;
  HRESULT get_DataPoint(GUID* out) override;
  HRESULT put_DataPoint(const GUID& v) override;

 private:
  // Held for one property access at a time only, so reading several properties gives no consistent
  // snapshot if another thread writes in between.
  std::mutex mutex_;
  std::int32_t priority_ = 0;
  FileTime time_ = 0;
  GUID source_;
  // Zero until set; the station's packet makers set kind, code and state on every packet they
  // build.
  std::int16_t kind_ = 0;
  std::int32_t code_ = 0;
  Variant value_;
  std::int32_t state_ = 0;
  GUID dataPoint_;
};
