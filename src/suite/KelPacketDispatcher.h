#pragma once
// Delivers carriers to advised listeners on a worker thread of its own, the way the
// suite's multi-threaded apartment calls OnPacket: never on the sender's thread.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "suite/IKelAPacketListener.h"

class CKelPacketDispatcher {
 public:
  CKelPacketDispatcher();
  ~CKelPacketDispatcher();
  CKelPacketDispatcher(const CKelPacketDispatcher&) = delete;
  CKelPacketDispatcher& operator=(const CKelPacketDispatcher&) = delete;

  HRESULT Advise(IKelAPacketListener* listener, std::uint32_t* cookie);
  // Once this returns the listener gets no further call; called from inside its own
  // OnPacket, the running call is the last one.
  HRESULT Unadvise(std::uint32_t cookie);
  // Queues the carrier; one without packets is dropped at delivery.
  HRESULT Post(IKelAPacketCarrier* carrier);
  // Returns once every carrier posted before the call has been delivered: a stop that no
  // longer takes requests carries out those already taken.
  void WaitDelivered();

 private:
  void Run();
  void Deliver(IKelAPacketCarrier* carrier);
  ComPtr<IKelAPacketListener> Find(std::uint32_t cookie);

  std::mutex listenersMutex_;
  std::map<std::uint32_t, ComPtr<IKelAPacketListener>> listeners_;
  std::uint32_t nextCookie_ = 1;
  // Held while listeners are called, so that Unadvise can wait for a running call.
  std::recursive_mutex deliveryMutex_;

  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::deque<ComPtr<IKelAPacketCarrier>> queue_;
  bool delivering_ = false;
  std::condition_variable delivered_;
  bool stopping_ = false;
  std::thread worker_;
};
