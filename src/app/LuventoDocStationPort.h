#pragma once
// Where the main document's value packets go: the project's side of the station. The
// station coupling implements it; until a project is attached the document has none.
#include <cstdint>

#include "platform/Guid.h"
#include "platform/Variant.h"

class ILuventoDocStationPort {
 public:
  virtual ~ILuventoDocStationPort() = default;
  virtual void SendValuePacket(const GUID& dataPoint, std::int32_t code, std::int32_t status, const Variant& value) = 0;
};
