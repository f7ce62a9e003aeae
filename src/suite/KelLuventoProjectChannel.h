#pragma once
// The packet road of one project inside this process: what the visualisation sends
// reaches the program's listeners on the dispatcher's thread; what the program sends
// waits in the visualisation's inbox. One channel per project GUID.
//
// The inbox fills only while a consumer (a visualisation port: the MQTT gateway, a test)
// is attached; without one the program's packets are released at once. It holds at most
// kMaxInbox packets: beyond that the oldest are given up and counted, for the consumer
// to report.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "suite/IKelAPacketCarrier.h"
#include "suite/KelPacketDispatcher.h"

class CKelLuventoProjectChannel {
 public:
  static std::shared_ptr<CKelLuventoProjectChannel> For(const GUID& project);

  static constexpr std::size_t kMaxInbox = 10000;

  CKelPacketDispatcher& ToProgram() { return toProgram_; }

  void AttachConsumer();
  void DetachConsumer();
  std::size_t InboxSize() const;
  // The packets given up since the last call.
  std::uint64_t TakeDroppedCount();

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
  int consumers_ = 0;
  std::uint64_t dropped_ = 0;
  std::int32_t state_ = 2;  // not connected
};
