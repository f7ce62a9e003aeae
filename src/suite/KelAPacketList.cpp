/*
 * Stores packets in a deque behind one mutex, taken around every access to the deque. GetItem
 * leaves the packet listed and gives the caller a reference; the take methods remove the entry and
 * move its reference out; adds at either end and Append keep the order the caller gives.
 */
#include "suite/KelAPacketList.h"

namespace {
// Hands the reference held by p over to the caller, who must release it.
HRESULT TakeFrom(ComPtr<IKelAPacket> p, IKelAPacket** out) {
  *out = p.Detach();
  return S_OK;
}
}  // namespace

HRESULT CKelAPacketList::get_Count(std::int32_t* out) {
  if (!out) return E_POINTER;
  std::lock_guard lock(mutex_);
  *out = static_cast<std::int32_t>(packets_.size());
  return S_OK;
}

HRESULT CKelAPacketList::GetItem(std::int32_t index, IKelAPacket** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::lock_guard lock(mutex_);
  if (index < 0 || static_cast<std::size_t>(index) >= packets_.size()) return E_INVALIDARG;
  // The packet is passed by value, so the list keeps its entry and the caller receives a separate
  // reference.
  return TakeFrom(packets_[static_cast<std::size_t>(index)], out);
}

HRESULT CKelAPacketList::TakeFirst(IKelAPacket** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::lock_guard lock(mutex_);
  // An empty list answers S_FALSE with out set to null, not an error.
  if (packets_.empty()) return S_FALSE;
  ComPtr<IKelAPacket> p = std::move(packets_.front());
  packets_.pop_front();
  return TakeFrom(std::move(p), out);
}

HRESULT CKelAPacketList::TakeLast(IKelAPacket** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::lock_guard lock(mutex_);
  if (packets_.empty()) return S_FALSE;
  ComPtr<IKelAPacket> p = std::move(packets_.back());
  packets_.pop_back();
  return TakeFrom(std::move(p), out);
}

HRESULT CKelAPacketList::AddFirst(IKelAPacket* packet) {
  if (!packet) return E_POINTER;
  std::lock_guard lock(mutex_);
  packets_.emplace_front(packet);
  return S_OK;
}

HRESULT CKelAPacketList::Add(IKelAPacket* packet) {
  if (!packet) return E_POINTER;
  std::lock_guard lock(mutex_);
  packets_.emplace_back(packet);
  return S_OK;
}

HRESULT CKelAPacketList::Append(IKelAPacketList* other) {
  if (!other) return E_POINTER;
  if (other == this) return E_INVALIDARG;
  // Read the other list through its interface, so that any list implementation works.
  std::int32_t count = 0;
  HRESULT hr = other->get_Count(&count);
  if (FAILED(hr)) return hr;
  // All items are gathered before this list is locked, so a failed read of other appends nothing
  // and this list's lock is never held while other is called.
  std::deque<ComPtr<IKelAPacket>> taken;
  // Other is read item by item with nothing held across the loop; if it shrinks meanwhile, a read
  // fails and that result is returned.
  for (std::int32_t i = 0; i < count; ++i) {
    ComPtr<IKelAPacket> p;
    hr = other->GetItem(i, p.Put());
    if (FAILED(hr)) return hr;
    taken.push_back(std::move(p));
  }
  std::lock_guard lock(mutex_);
  for (auto& p : taken) packets_.push_back(std::move(p));
  return S_OK;
}

HRESULT CKelAPacketList::RemoveAt(std::int32_t index) {
  std::lock_guard lock(mutex_);
  if (index < 0 || static_cast<std::size_t>(index) >= packets_.size()) return E_INVALIDARG;
  packets_.erase(packets_.begin() + index);
  return S_OK;
}

HRESULT CKelAPacketList::Clear() {
  std::deque<ComPtr<IKelAPacket>> gone;
  {
    std::lock_guard lock(mutex_);
    gone.swap(packets_);
  }
  return S_OK;  // packets are released outside the lock
}

HRESULT CKelAPacketList::IsEmpty(std::int16_t* out) {
  if (!out) return E_POINTER;
  std::lock_guard lock(mutex_);
  *out = packets_.empty() ? 1 : 0;
  return S_OK;
}
