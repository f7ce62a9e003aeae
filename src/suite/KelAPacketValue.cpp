/*
 * Each property of a packet value, the fade time included, is read or written by handing the
 * member and the object's one mutex to GetLocked or PutLocked, so every accessor shares that
 * single lock.
 */
#include "suite/KelAPacketValue.h"

#include "suite/PropertyAccess.h"

HRESULT CKelAPacketValue::get_Value(Variant* out) { return GetLocked(mutex_, value_, out); }
HRESULT CKelAPacketValue::put_Value(const Variant& v) { return PutLocked(mutex_, value_, v); }
HRESULT CKelAPacketValue::get_Status(std::int32_t* out) { return GetLocked(mutex_, status_, out); }
HRESULT CKelAPacketValue::put_Status(std::int32_t v) { return PutLocked(mutex_, status_, v); }
HRESULT CKelAPacketValue::get_Time(FileTime* out) { return GetLocked(mutex_, time_, out); }
HRESULT CKelAPacketValue::put_Time(FileTime v) { return PutLocked(mutex_, time_, v); }
HRESULT CKelAPacketValue::get_FadeMs(std::uint32_t* out) { return GetLocked(mutex_, fadeMs_, out); }
HRESULT CKelAPacketValue::put_FadeMs(std::uint32_t v) { return PutLocked(mutex_, fadeMs_, v); }
