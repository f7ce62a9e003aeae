#pragma once
// The packet road of one project inside this process: what the visualisation sends
// reaches the program's listeners on the dispatcher's thread; what the program sends
// waits in the visualisation's inbox. One channel per project GUID.
//
// Every attached consumer (a visualisation port: the MQTT gateway, the control page, a
// test) has an inbox of its own and sees every packet; without one the program's packets
// are released at once. Each inbox holds at most kMaxInbox packets: beyond that its
// oldest are given up and counted, for its consumer to report.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "suite/IKelAPacketCarrier.h"
#include "suite/KelPacketDispatcher.h"
#include "suite/KelPacketInbox.h"

class CKelLuventoProjectChannel {
 public:
  static std::shared_ptr<CKelLuventoProjectChannel> For(const GUID& project);

  static constexpr std::size_t kMaxInbox = 10000;

  CKelPacketDispatcher& ToProgram() { return toProgram_; }

  // The new consumer's inbox: from now on it receives every packet the program sends.
  std::shared_ptr<CKelPacketInbox> AttachConsumer();
  void DetachConsumer(const std::shared_ptr<CKelPacketInbox>& inbox);
  // The packets waiting in all inboxes together.
  std::size_t InboxSize() const;

  // The program's packets, in the order sent, into every consumer's inbox.
  HRESULT SendToVisualisation(IKelAPacketCarrier* carrier);

  void SetConnectionState(std::int32_t state);
  std::int32_t ConnectionState() const;

 private:
  CKelPacketDispatcher toProgram_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<CKelPacketInbox>> consumers_;
  std::int32_t state_ = 2;  // not connected
};
