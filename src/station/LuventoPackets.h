#pragma once
// The packets the main document sends to the suite's visualisation, and the sending
// itself. Packets are made through the suite's classes; a failure on the way is raised
// as a ComError by the makers and reported by Send's result.
#include <cstdint>

#include "platform/FileTime.h"
#include "platform/Variant.h"
#include "suite/IKelALuventoProject.h"
#include "suite/IKelAPacket.h"

namespace luvento_packets {

struct ValuePacketFields {
  GUID source;          // the project's identifier
  FileTime now = 0;     // the packet's time
  GUID dataPoint;
  std::int32_t code = 1;
  std::int32_t state = 2;   // 1 while the document is connected, 2 otherwise
  std::int32_t status = 192;
  FileTime valueTime = 0;   // the time of the value
  Variant value;
};

// A data-point packet (kind 2) carrying the value inside a packet value.
ComPtr<IKelAPacket> MakeValuePacket(const ValuePacketFields& fields);
// The answer to a read: code 3, state 1, status 20, the data point's time stamp.
ComPtr<IKelAPacket> MakeValuePairPacket(const GUID& source, FileTime now, const GUID& dataPoint, FileTime timeStamp,
                                        const Variant& value);
// A status event (kind 3): code and state 1 connected, 2 not connected.
ComPtr<IKelAPacket> MakeStatusEvent(const GUID& source, FileTime now, std::int32_t code);

// Wraps the packet into a list and a carrier and hands it to the project's send.
HRESULT Send(KELLUVENTOOBJECTS::IKelALuventoProject* project, IKelAPacket* packet);

}  // namespace luvento_packets
