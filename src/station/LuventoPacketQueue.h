#pragma once
// A FIFO of packets that COM threads fill and the main thread empties: the suite's
// packet list guarded by its owner's lock, which is held only while a list is appended
// or a packet taken out, never while a packet is processed.
#include <mutex>

#include "platform/EventSignal.h"

#include "suite/IKelAPacketCarrier.h"

class CLuventoPacketQueue {
 public:
  // Replaces a queue held before with a new packet list of the suite; false (and no
  // queue) when the list cannot be created.
  bool Create();
  void Release();
  bool Exists() const;

  // E_POINTER for a null carrier, E_UNEXPECTED without a queue; a carrier without a
  // list adds nothing. Any failure on the way comes back as its result.
  HRESULT Append(IKelAPacketCarrier* carrier);
  // The first packet, or null when the queue is empty or missing.
  ComPtr<IKelAPacket> TakeFirst();
  // Releases every queued packet unprocessed.
  void Clear();
  // Raised after every append, so that the main thread's loop wakes at once; raised
  // again by Remind while packets are left over from a bounded pass.
  void SetArrivalSignal(CEventSignal* signal);
  void Remind();

 private:
  mutable std::mutex mutex_;
  ComPtr<IKelAPacketList> queue_;
  CEventSignal* arrival_ = nullptr;
};
