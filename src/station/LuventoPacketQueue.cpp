/*
 * Wraps a suite packet list in a mutex. Listener threads append the lists carried by incoming
 * packets and raise the arrival signal, while the main thread takes packets one at a time. Remind
 * raises the signal again when packets are left over.
 */
#include "station/LuventoPacketQueue.h"

#include <exception>

#include "platform/ClassRegistry.h"
#include "suite/SuiteIds.h"

bool CLuventoPacketQueue::Create() {
  ComPtr<IKelAPacketList> list;
  // A failed creation leaves no queue, so Exists and Append report that no queue is there.
  if (FAILED(CoCreateInstance(suite::CLSID_KelAPacketList, list))) list.Reset();
  std::lock_guard lock(mutex_);
  queue_ = std::move(list);
  return queue_ != nullptr;
}

void CLuventoPacketQueue::Release() {
  ComPtr<IKelAPacketList> gone;
  std::lock_guard lock(mutex_);
  // The local is declared before the lock, so it is destroyed after the lock and the list is
  // released outside the mutex.
  gone = std::move(queue_);
  queue_ = nullptr;
}

bool CLuventoPacketQueue::Exists() const {
  std::lock_guard lock(mutex_);
  return queue_ != nullptr;
}

HRESULT CLuventoPacketQueue::Append(IKelAPacketCarrier* carrier) {
  try {
    std::lock_guard lock(mutex_);
    if (!queue_) return E_UNEXPECTED;
    if (!carrier) return E_POINTER;
    ComPtr<IKelAPacketList> list;
    HRESULT hr = carrier->GetContent(0, IKelAPacketList::IID, list.PutVoid());
    // A carrier without a list returns hr, which may be a success code, and nothing is queued.
    if (FAILED(hr) || !list) return hr;
    hr = queue_->Append(list.Get());
    if (SUCCEEDED(hr) && arrival_) arrival_->Raise();
    return hr;
  } catch (const std::exception&) {
    return E_FAIL;  // nothing may travel back into the suite's thread
  }
}

ComPtr<IKelAPacket> CLuventoPacketQueue::TakeFirst() {
  std::lock_guard lock(mutex_);
  std::int16_t empty = 1;
  // empty starts at 1, so a failed IsEmpty counts as an empty queue and gives null.
  if (!queue_ || FAILED(queue_->IsEmpty(&empty)) || empty) return nullptr;
  ComPtr<IKelAPacket> packet;
  if (FAILED(queue_->TakeFirst(packet.Put()))) return nullptr;
  return packet;
}

void CLuventoPacketQueue::Clear() {
  ComPtr<IKelAPacketList> drained;
  // Created before the lock is taken, so the object creation never runs while the mutex is held.
  CoCreateInstance(suite::CLSID_KelAPacketList, drained);
  {
    std::lock_guard lock(mutex_);
    if (!queue_) return;
    if (drained) drained->Append(queue_.Get());  // so that the packets are released outside the lock
    queue_->Clear();
  }
}

void CLuventoPacketQueue::SetArrivalSignal(CEventSignal* signal) {
  std::lock_guard lock(mutex_);
  arrival_ = signal;
}

void CLuventoPacketQueue::Remind() {
  std::lock_guard lock(mutex_);
  std::int16_t empty = 1;
  if (arrival_ && queue_ && SUCCEEDED(queue_->IsEmpty(&empty)) && !empty) arrival_->Raise();
}
