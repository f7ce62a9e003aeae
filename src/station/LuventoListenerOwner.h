#pragma once
// The owner pointer of a packet listener, cleared when the listener is unregistered, so
// that a late call from the suite finds no owner instead of a destroyed one.
#include <mutex>
#include <shared_mutex>

#include "station/LuventoPacketSink.h"

class CLuventoListenerOwner {
 public:
  explicit CLuventoListenerOwner(ILuventoPacketSink* sink) : sink_(sink) {}

  HRESULT Forward(IKelAPacketCarrier* carrier) {
    if (!carrier) return E_POINTER;
    std::shared_lock lock(mutex_);
    return sink_ ? sink_->PacketArrived(carrier) : E_UNEXPECTED;
  }
  // Waits for a call in progress; afterwards no call reaches the sink.
  void Detach() {
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
  }

 private:
  std::shared_mutex mutex_;  // shared by calls, so that COM threads do not queue here
  ILuventoPacketSink* sink_;
};
