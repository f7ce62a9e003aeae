#pragma once
// Where a packet listener hands what arrived: the application model for the station's
// packets, the main document for the project's. Called on any thread; the sink only
// appends to its queue under its own lock.
#include "suite/IKelAPacketCarrier.h"

class ILuventoPacketSink {
 public:
  // E_POINTER for a null carrier, E_UNEXPECTED without a queue.
  virtual HRESULT PacketArrived(IKelAPacketCarrier* carrier) = 0;

 protected:
  ~ILuventoPacketSink() = default;
};
