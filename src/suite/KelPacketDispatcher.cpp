/*
 * Runs one worker thread that takes posted carriers from a queue in order and hands each non-empty
 * one to every advised listener. Post only queues under queueMutex_, and Run pops one carrier at a
 * time and calls Deliver without that lock. Deliver holds deliveryMutex_ for the whole round, and
 * Unadvise takes it too, so an Unadvise from another thread waits for a running round.
 */
#include "suite/KelPacketDispatcher.h"

#include <vector>

// worker_ is the last member, so the thread starts only after the queue, mutexes and flags are
// built.
CKelPacketDispatcher::CKelPacketDispatcher() : worker_([this] { Run(); }) {}

CKelPacketDispatcher::~CKelPacketDispatcher() {
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  queueChanged_.notify_all();
  worker_.join();
}

HRESULT CKelPacketDispatcher::Advise(IKelAPacketListener* listener, std::uint32_t* cookie) {
  if (!listener || !cookie) return E_POINTER;
  std::lock_guard lock(listenersMutex_);
  *cookie = nextCookie_++;
  listeners_.emplace(*cookie, ComPtr<IKelAPacketListener>(listener));
  return S_OK;
}

HRESULT CKelPacketDispatcher::Unadvise(std::uint32_t cookie) {
  ComPtr<IKelAPacketListener> gone;
  {
    std::lock_guard delivery(deliveryMutex_);
    std::lock_guard lock(listenersMutex_);
    auto it = listeners_.find(cookie);
    if (it == listeners_.end()) return E_INVALIDARG;
    gone = std::move(it->second);
    listeners_.erase(it);
  }
  return S_OK;  // the listener is released outside both locks
}

HRESULT CKelPacketDispatcher::Post(IKelAPacketCarrier* carrier) {
  if (!carrier) return E_POINTER;
  {
    std::lock_guard lock(queueMutex_);
    queue_.emplace_back(carrier);
  }
  queueChanged_.notify_one();
  return S_OK;
}

void CKelPacketDispatcher::WaitDelivered() {
  std::unique_lock lock(queueMutex_);
  delivered_.wait(lock, [this] { return stopping_ || (queue_.empty() && !delivering_); });
}

void CKelPacketDispatcher::Run() {
  std::unique_lock lock(queueMutex_);
  for (;;) {
    delivering_ = false;
    if (queue_.empty()) delivered_.notify_all();
    queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Once stopping_ is set the worker leaves even with carriers still queued; those are released
    // with queue_.
    if (stopping_) {
      delivered_.notify_all();
      return;
    }
    ComPtr<IKelAPacketCarrier> carrier = std::move(queue_.front());
    queue_.pop_front();
    // delivering_ stays true until the loop comes back, so WaitDelivered cannot return between the
    // pop and the end of delivery.
    delivering_ = true;
    lock.unlock();
    Deliver(carrier.Get());
    carrier.Reset();
    lock.lock();
  }
}

ComPtr<IKelAPacketListener> CKelPacketDispatcher::Find(std::uint32_t cookie) {
  std::lock_guard lock(listenersMutex_);
  auto it = listeners_.find(cookie);
  return it == listeners_.end() ? nullptr : it->second;
}

void CKelPacketDispatcher::Deliver(IKelAPacketCarrier* carrier) {
  ComPtr<IKelAPacketList> list;
  std::int16_t empty = 1;
  if (carrier->GetContent(0, IKelAPacketList::IID, list.PutVoid()) != S_OK || !list ||
      FAILED(list->IsEmpty(&empty)) || empty)
    return;
  // The mutex is recursive because a listener may call Unadvise from its OnPacket on this thread,
  // which takes it again.
  std::lock_guard delivery(deliveryMutex_);
  std::vector<std::uint32_t> cookies;
  {
    std::lock_guard lock(listenersMutex_);
    for (const auto& entry : listeners_) cookies.push_back(entry.first);
  }
  for (std::uint32_t cookie : cookies) {
    // Looked up again: a listener may have unadvised another one from its OnPacket.
    if (ComPtr<IKelAPacketListener> listener = Find(cookie)) listener->OnPacket(carrier);
  }
}
