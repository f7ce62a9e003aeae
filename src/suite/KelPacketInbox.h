#pragma once
// One consumer's share of what the program sends to the visualisation: every packet, in
// the order sent, at most `bound` of them. Beyond the bound the oldest are given up and
// counted for the consumer to report, so a slow consumer never holds back another one.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "suite/IKelAPacket.h"

class CKelPacketInbox {
 public:
  explicit CKelPacketInbox(std::size_t bound) : bound_(bound) {}

  void Push(const std::deque<ComPtr<IKelAPacket>>& packets);
  // The oldest waiting packet; nothing when none came within timeout.
  ComPtr<IKelAPacket> Wait(std::chrono::milliseconds timeout);
  std::size_t Size() const;
  // The packets given up since the last call.
  std::uint64_t TakeDroppedCount();
  // Drops what waits; what is dropped here is not counted (the consumer is leaving).
  void Release();

 private:
  const std::size_t bound_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<ComPtr<IKelAPacket>> packets_;
  std::uint64_t dropped_ = 0;
};
