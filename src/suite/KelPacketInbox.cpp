/*
 * Keeps a bounded queue of packets under one mutex. Push appends, trims the oldest beyond bound_
 * while counting them, and wakes waiters; Wait hands out the front.
 */
#include "suite/KelPacketInbox.h"

#include <utility>

void CKelPacketInbox::Push(const std::deque<ComPtr<IKelAPacket>>& packets) {
  {
    std::lock_guard lock(mutex_);
    for (const auto& p : packets) packets_.push_back(p);
    // With bound 3, two packets waiting and two pushed, the oldest one is dropped and dropped_
    // rises by 1.
    while (packets_.size() > bound_) {
      packets_.pop_front();
      ++dropped_;
    }
  }
  arrived_.notify_all();
}

ComPtr<IKelAPacket> CKelPacketInbox::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_for(lock, timeout, [this] { return !packets_.empty(); })) return nullptr;
  ComPtr<IKelAPacket> p = std::move(packets_.front());
  packets_.pop_front();
  return p;
}

std::size_t CKelPacketInbox::Size() const {
  std::lock_guard lock(mutex_);
  return packets_.size();
}

std::uint64_t CKelPacketInbox::TakeDroppedCount() {
  std::lock_guard lock(mutex_);
  return std::exchange(dropped_, 0);
}

void CKelPacketInbox::Release() {
  // Declared before the lock, the taken packets are released only after the lock is let go.
  std::deque<ComPtr<IKelAPacket>> released;
  std::lock_guard lock(mutex_);
  released.swap(packets_);
}
