/*
 * Builds the suite's packet objects through their registered classes and sends one packet to a
 * project. The makers set each property in turn and raise the first failed result as a ComError,
 * so a half-filled packet is never returned. Send wraps a packet in a one-item list inside a
 * carrier and turns a raised ComError into its returned result.
 */
#include "station/LuventoPackets.h"

#include "platform/ClassRegistry.h"
#include "platform/ComError.h"
#include "suite/IKelAPacketCarrier.h"
#include "suite/IKelAPacketList.h"
#include "suite/IKelAPacketValue.h"
#include "suite/SuiteIds.h"

namespace luvento_packets {

namespace {

// Creates an instance of clsid as T; a failed creation is raised together with T's interface id.
template <class T>
ComPtr<T> Create(const GUID& clsid) {
  ComPtr<T> object;
  ThrowIfFailed(CoCreateInstance(clsid, object), T::IID);
  return object;
}

// Sets the properties that both the status event and the data-point packet carry; callers add the
// rest.
ComPtr<IKelAPacket> MakePacket(const GUID& source, FileTime now, std::int16_t kind, std::int32_t code,
                               std::int32_t state) {
  auto packet = Create<IKelAPacket>(suite::CLSID_KelAPacket);
  ThrowIfFailed(packet->put_Source(source), IKelAPacket::IID);
  ThrowIfFailed(packet->put_Time(now), IKelAPacket::IID);
  ThrowIfFailed(packet->put_Kind(kind), IKelAPacket::IID);
  ThrowIfFailed(packet->put_Code(code), IKelAPacket::IID);
  ThrowIfFailed(packet->put_State(state), IKelAPacket::IID);
  return packet;
}

}  // namespace

ComPtr<IKelAPacket> MakeValuePacket(const ValuePacketFields& f) {
  auto value = Create<IKelAPacketValue>(suite::CLSID_KelAPacketValue);
  ThrowIfFailed(value->put_Status(f.status), IKelAPacketValue::IID);
  ThrowIfFailed(value->put_Time(f.valueTime), IKelAPacketValue::IID);
  ThrowIfFailed(value->put_Value(f.value), IKelAPacketValue::IID);
  auto packet = MakePacket(f.source, f.now, suite::kDataPoint, f.code, f.state);
  ThrowIfFailed(packet->put_DataPoint(f.dataPoint), IKelAPacket::IID);
  // The packet value travels as its IUnknown wrapped in a Variant, while the packet's own code and
  // state come straight from the fields.
  ThrowIfFailed(packet->put_Value(Variant(ComPtr<IUnknown>(value.Get()))), IKelAPacket::IID);
  return packet;
}

ComPtr<IKelAPacket> MakeValuePairPacket(const GUID& source, FileTime now, const GUID& dataPoint, FileTime timeStamp,
                                        const Variant& value) {
  return MakeValuePacket({source, now, dataPoint, 3, suite::kConnected, suite::kStatusReadAnswer, timeStamp, value});
}

ComPtr<IKelAPacket> MakeStatusEvent(const GUID& source, FileTime now, std::int32_t code) {
  // The same number is stored as both code and state, e.g. code 1 gives a packet with code 1 and
  // state 1.
  return MakePacket(source, now, suite::kStatusEvent, code, code);
}

HRESULT Send(KELLUVENTOOBJECTS::IKelALuventoProject* project, IKelAPacket* packet) {
  if (!project || !packet) return E_POINTER;
  try {
    auto list = Create<IKelAPacketList>(suite::CLSID_KelAPacketList);
    ThrowIfFailed(list->Add(packet), IKelAPacketList::IID);
    auto carrier = Create<IKelAPacketCarrier>(suite::CLSID_KelAPacketCarrier);
    ThrowIfFailed(carrier->PutList(list.Get()), IKelAPacketCarrier::IID);
    return project->Send(carrier.Get());
  } catch (const ComError& e) {
    return e.Error();
  }
}

}  // namespace luvento_packets
