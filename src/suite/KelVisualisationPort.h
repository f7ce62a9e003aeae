#pragma once
// The suite's visualisation side of one project, in-process: writes and reads data
// points as the visualisation would (kind 2 packets) and receives what the program
// sends. The entry point of tests, the MQTT gateway and the control page; each port
// receives every packet the program sends, in an inbox bounded on its own.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "suite/IKelAPacket.h"
#include "suite/KelLuventoProjectChannel.h"

// One value of a write request that carries several.
struct CKelPortWrite {
  GUID dataPoint;
  Variant value;
  std::uint32_t fadeMs = 0;
};

class CKelVisualisationPort {
 public:
  // While a port exists, the program's packets wait for it in its own inbox.
  explicit CKelVisualisationPort(const GUID& project, const IClock& clock = SystemClock::Instance());
  ~CKelVisualisationPort();
  CKelVisualisationPort(const CKelVisualisationPort&) = delete;
  CKelVisualisationPort& operator=(const CKelVisualisationPort&) = delete;

  // A write request (code 2) carrying the value in a packet value; with a fade time the
  // value glides there over that many milliseconds.
  HRESULT WriteDataPoint(const GUID& dataPoint, const Variant& value, std::uint32_t fadeMs = 0);
  // Several write requests in one packet list: the program takes all of them or none.
  HRESULT WriteDataPoints(const std::vector<CKelPortWrite>& writes);
  // A read request (code 1, 3 or 4).
  HRESULT ReadDataPoint(const GUID& dataPoint, std::int32_t code = 1);
  // Any packet list, e.g. an empty one.
  HRESULT SendList(IKelAPacketList* list);

  // The next packet the program sent; nothing when none came within timeout. An action
  // handed over with DeliverInOrder runs here, on the consumer's thread, in its place.
  ComPtr<IKelAPacket> WaitForPacket(std::chrono::milliseconds timeout);
  // What the program last reported: 1 connected, 2 not connected.
  std::int32_t ConnectionState() const;
  // The program's packets given up since the last call because this port's inbox was full;
  // when some were, the port wants the whole state (WholeStateWanted), since what was given
  // up may have been the last word on a data point.
  std::uint64_t TakeDroppedCount();

  // Called by the thread that sends the program's packets: `action` runs on the consumer's
  // thread after every packet sent before this call and before any sent after it, so that
  // a whole state taken now is neither overtaken by older packets nor overtakes newer ones.
  // A newer action replaces one that has not run yet.
  void DeliverInOrder(std::function<void()> action);
  // Whether the consumer gave something up (or asked) since the last call, and no whole
  // state is on its way.
  bool TakeWholeStateWanted();
  void WantWholeState() { wholeStateWanted_ = true; }

 private:
  HRESULT SendPacket(std::int32_t code, const GUID& dataPoint, const Variant& value);
  ComPtr<IKelAPacket> MakePacket(std::int32_t code, const GUID& dataPoint, const Variant& value) const;
  Variant MakeWriteValue(const Variant& value, std::uint32_t fadeMs) const;

  GUID project_;
  const IClock& clock_;
  std::shared_ptr<CKelLuventoProjectChannel> channel_;
  std::shared_ptr<CKelPacketInbox> inbox_;
  std::mutex orderedMutex_;
  ComPtr<IKelAPacket> orderedMarker_;  // stands in the inbox where the action is due
  std::function<void()> orderedAction_;
  std::atomic<bool> wholeStateWanted_{false};
};
