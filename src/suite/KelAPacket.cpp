/*
 * Implements each packet property as a read or write of one field while the packet's single mutex
 * is held, through the shared GetLocked and PutLocked helpers, so threads reading and writing the
 * same packet are serialized per property.
 */
#include "suite/KelAPacket.h"

#include "suite/PropertyAccess.h"

// Priority is stored and returned like any other property; nothing in this code reads it.
HRESULT CKelAPacket::get_Priority(std::int32_t* out) { return GetLocked(mutex_, priority_, out); }
HRESULT CKelAPacket::put_Priority(std::int32_t v) { return PutLocked(mutex_, priority_, v); }
HRESULT CKelAPacket::get_Time(FileTime* out) { return GetLocked(mutex_, time_, out); }
HRESULT CKelAPacket::put_Time(FileTime v) { return PutLocked(mutex_, time_, v); }
HRESULT CKelAPacket::get_Source(GUID* out) { return GetLocked(mutex_, source_, out); }
HRESULT CKelAPacket::put_Source(const GUID& v) { return PutLocked(mutex_, source_, v); }
HRESULT CKelAPacket::get_Kind(std::int16_t* out) { return GetLocked(mutex_, kind_, out); }
HRESULT CKelAPacket::put_Kind(std::int16_t v) { return PutLocked(mutex_, kind_, v); }
HRESULT CKelAPacket::get_Code(std::int32_t* out) { return GetLocked(mutex_, code_, out); }
HRESULT CKelAPacket::put_Code(std::int32_t v) { return PutLocked(mutex_, code_, v); }
HRESULT CKelAPacket::get_Value(Variant* out) { return GetLocked(mutex_, value_, out); }
HRESULT CKelAPacket::put_Value(const Variant& v) { return PutLocked(mutex_, value_, v); }
HRESULT CKelAPacket::get_State(std::int32_t* out) { return GetLocked(mutex_, state_, out); }
HRESULT CKelAPacket::put_State(std::int32_t v) { return PutLocked(mutex_, state_, v); }
HRESULT CKelAPacket::get_DataPoint(GUID* out) { return GetLocked(mutex_, dataPoint_, out); }
HRESULT CKelAPacket::put_DataPoint(const GUID& v) { return PutLocked(mutex_, dataPoint_, v); }
