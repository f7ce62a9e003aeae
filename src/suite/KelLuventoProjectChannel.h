#pragma once
// The packet road of one project inside this process: what the visualisation sends
// reaches the program's listeners on the dispatcher's thread; what the program sends
// waits in the visualisation's inbox. One channel per project GUID.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "suite/IKelAPacketCarrier.h"
#include "suite/KelPacketDispatcher.h"

class CKelLuventoProjectChannel {
 public:
  static std::shared_ptr<CKelLuventoProjectChannel> For(const GUID& project);

  CKelPacketDispatcher& ToProgram() { return toProgram_; }

  // The program's packets, in the order sent.
  HRESULT SendToVisualisation(IKelAPacketCarrier* carrier);
  ComPtr<IKelAPacket> WaitForPacket(std::chrono::milliseconds timeout);

  void SetConnectionState(std::int32_t state);
  std::int32_t ConnectionState() const;

 private:
  CKelPacketDispatcher toProgram_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<ComPtr<IKelAPacket>> inbox_;
  std::int32_t state_ = 2;  // not connected
};
