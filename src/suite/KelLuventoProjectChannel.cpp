#include "suite/KelLuventoProjectChannel.h"

#include <map>
#include <utility>

#include "suite/IKelAPacketList.h"

std::shared_ptr<CKelLuventoProjectChannel> CKelLuventoProjectChannel::For(const GUID& project) {
  static std::mutex mutex;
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
  if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
  // Read without taking out: the list stays the sender's.
  std::int32_t count = 0;
  if (FAILED(hr = list->get_Count(&count))) return hr;
  std::deque<ComPtr<IKelAPacket>> packets;
  for (std::int32_t i = 0; i < count; ++i) {
    ComPtr<IKelAPacket> p;
    if (SUCCEEDED(list->GetItem(i, p.Put())) && p) packets.push_back(std::move(p));
  }
  {
    std::lock_guard lock(mutex_);
    if (consumers_ == 0) return S_OK;  // nobody reads them: released on leaving here
    for (auto& p : packets) inbox_.push_back(std::move(p));
    while (inbox_.size() > kMaxInbox) {
      inbox_.pop_front();
      ++dropped_;
    }
  }
  arrived_.notify_all();
  return S_OK;
}

void CKelLuventoProjectChannel::AttachConsumer() {
  std::lock_guard lock(mutex_);
  ++consumers_;
}

void CKelLuventoProjectChannel::DetachConsumer() {
  std::deque<ComPtr<IKelAPacket>> released;
  {
    std::lock_guard lock(mutex_);
    if (consumers_ > 0 && --consumers_ == 0) released.swap(inbox_);
  }
}

std::size_t CKelLuventoProjectChannel::InboxSize() const {
  std::lock_guard lock(mutex_);
  return inbox_.size();
}

std::uint64_t CKelLuventoProjectChannel::TakeDroppedCount() {
  std::lock_guard lock(mutex_);
  return std::exchange(dropped_, 0);
}

ComPtr<IKelAPacket> CKelLuventoProjectChannel::WaitForPacket(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_for(lock, timeout, [this] { return !inbox_.empty(); })) return nullptr;
  ComPtr<IKelAPacket> p = std::move(inbox_.front());
  inbox_.pop_front();
  return p;
}

void CKelLuventoProjectChannel::SetConnectionState(std::int32_t state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

std::int32_t CKelLuventoProjectChannel::ConnectionState() const {
  std::lock_guard lock(mutex_);
  return state_;
}
