/*
 * Keeps one channel per project GUID in a process-wide map and copies the program's packets into
 * each attached consumer's inbox. Consumers and connection state are tracked under one mutex.
 */
#include "suite/KelLuventoProjectChannel.h"

#include <algorithm>
#include <deque>
#include <map>

#include "suite/IKelAPacketList.h"

std::shared_ptr<CKelLuventoProjectChannel> CKelLuventoProjectChannel::For(const GUID& project) {
  static std::mutex mutex;
  // Channels are never removed from this map, so a project's channel lives until the process ends.
  static std::map<GUID, std::shared_ptr<CKelLuventoProjectChannel>> channels;
  std::lock_guard lock(mutex);
  auto& channel = channels[project];
  if (!channel) channel = std::make_shared<CKelLuventoProjectChannel>();
  return channel;
}

HRESULT CKelLuventoProjectChannel::SendToVisualisation(IKelAPacketCarrier* carrier) {
  if (!carrier) return E_POINTER;
  ComPtr<IKelAPacketList> list;
  HRESULT hr = carrier->GetContent(0, IKelAPacketList::IID, list.PutVoid());
  // Any success code other than S_OK is answered with S_OK, and nothing is delivered.
  if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
  // Read without taking out: the list stays the sender's.
  std::int32_t count = 0;
  if (FAILED(hr = list->get_Count(&count))) return hr;
  std::deque<ComPtr<IKelAPacket>> packets;
  for (std::int32_t i = 0; i < count; ++i) {
    ComPtr<IKelAPacket> p;
    // Items that fail to come back, or come back null, are skipped without failing the send.
    if (SUCCEEDED(list->GetItem(i, p.Put())) && p) packets.push_back(std::move(p));
  }
  // Under the lock, so that senders on several threads give every inbox the same order.
  // Without a consumer the packets are released on leaving here.
  std::lock_guard lock(mutex_);
  for (const auto& inbox : consumers_) inbox->Push(packets);
  return S_OK;
}

std::shared_ptr<CKelPacketInbox> CKelLuventoProjectChannel::AttachConsumer() {
  auto inbox = std::make_shared<CKelPacketInbox>(kMaxInbox);
  std::lock_guard lock(mutex_);
  consumers_.push_back(inbox);
  return inbox;
}

void CKelLuventoProjectChannel::DetachConsumer(const std::shared_ptr<CKelPacketInbox>& inbox) {
  {
    std::lock_guard lock(mutex_);
    // The inbox is taken out under the lock first, so no later send pushes into it, and is then
    // released outside the lock.
    std::erase(consumers_, inbox);
  }
  // A null inbox is tolerated: erasing it finds nothing, and the release is skipped.
  if (inbox) inbox->Release();
}

std::size_t CKelLuventoProjectChannel::InboxSize() const {
  std::lock_guard lock(mutex_);
  std::size_t size = 0;
  for (const auto& inbox : consumers_) size += inbox->Size();
  return size;
}

void CKelLuventoProjectChannel::SetConnectionState(std::int32_t state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

std::int32_t CKelLuventoProjectChannel::ConnectionState() const {
  std::lock_guard lock(mutex_);
  return state_;
}
