/*
 * Connects one project's visualisation to the program through the project channel. Writes and
 * reads become packets in a list, wrapped in a time-stamped carrier and posted to the channel's
 * ToProgram dispatcher, while incoming packets are read from this port's own inbox. DeliverInOrder
 * puts a marker packet in that inbox, so a queued action runs on the reading thread after the
 * packets already waiting. orderedMutex_ guards the single pending action and its marker, and
 * TakeDroppedCount discards that action when the inbox overflowed.
 */
#include "suite/KelVisualisationPort.h"

#include "suite/KelAPacket.h"
#include "suite/KelAPacketCarrier.h"
#include "suite/KelAPacketList.h"
#include "suite/KelAPacketValue.h"
#include "suite/SuiteIds.h"

// The inbox is attached through channel_, so channel_ has to be set before inbox_; the destructor
// detaches it again.
CKelVisualisationPort::CKelVisualisationPort(const GUID& project, const IClock& clock)
    : project_(project),
      clock_(clock),
      channel_(CKelLuventoProjectChannel::For(project)),
      inbox_(channel_->AttachConsumer()) {}

CKelVisualisationPort::~CKelVisualisationPort() { channel_->DetachConsumer(inbox_); }

Variant CKelVisualisationPort::MakeWriteValue(const Variant& value, std::uint32_t fadeMs) const {
  auto v = MakeCom<CKelAPacketValue>();
  v->put_Value(value);
  // A fade of 0 leaves the value's fade unset.
  if (fadeMs > 0) v->put_FadeMs(fadeMs);
  v->put_Status(suite::kStatusValue);
  v->put_Time(clock_.Now());
  return Variant(ComPtr<IUnknown>(static_cast<IKelAPacketValue*>(v.Get())));
}

HRESULT CKelVisualisationPort::WriteDataPoint(const GUID& dataPoint, const Variant& value, std::uint32_t fadeMs) {
  return SendPacket(2, dataPoint, MakeWriteValue(value, fadeMs));
}

HRESULT CKelVisualisationPort::WriteDataPoints(const std::vector<CKelPortWrite>& writes) {
  // An empty batch sends nothing and returns S_FALSE.
  if (writes.empty()) return S_FALSE;
  auto list = MakeCom<CKelAPacketList>();
  for (const CKelPortWrite& w : writes) {
    ComPtr<IKelAPacket> p = MakePacket(2, w.dataPoint, MakeWriteValue(w.value, w.fadeMs));
    // A failed Add returns before anything is posted, so no part of the batch is sent.
    if (HRESULT hr = list->Add(p.Get()); FAILED(hr)) return hr;
  }
  return SendList(list.Get());
}

HRESULT CKelVisualisationPort::ReadDataPoint(const GUID& dataPoint, std::int32_t code) {
  return SendPacket(code, dataPoint, Variant());
}

ComPtr<IKelAPacket> CKelVisualisationPort::MakePacket(std::int32_t code, const GUID& dataPoint,
                                                      const Variant& value) const {
  auto p = MakeCom<CKelAPacket>();
  p->put_Time(clock_.Now());
  p->put_Source(project_);
  p->put_Kind(suite::kDataPoint);
  p->put_Code(code);
  p->put_Value(value);
  // The connection state is the channel's at the moment the packet is built.
  p->put_State(channel_->ConnectionState());
  p->put_DataPoint(dataPoint);
  return ComPtr<IKelAPacket>(p.Get());
}

HRESULT CKelVisualisationPort::SendPacket(std::int32_t code, const GUID& dataPoint, const Variant& value) {
  auto list = MakeCom<CKelAPacketList>();
  list->Add(MakePacket(code, dataPoint, value).Get());
  return SendList(list.Get());
}

HRESULT CKelVisualisationPort::SendList(IKelAPacketList* list) {
  auto carrier = MakeCom<CKelAPacketCarrier>();
  carrier->put_Time(clock_.Now());
  carrier->PutList(list);
  return channel_->ToProgram().Post(carrier.Get());
}

namespace {
// The kind of the markers DeliverInOrder puts in the inbox; no packet of the suite has it.
constexpr std::int16_t kOrderedActionKind = -1;
}  // namespace

ComPtr<IKelAPacket> CKelVisualisationPort::WaitForPacket(std::chrono::milliseconds timeout) {
  for (;;) {
    ComPtr<IKelAPacket> p = inbox_->Wait(timeout);
    std::int16_t kind = 0;
    if (!p || FAILED(p->get_Kind(&kind)) || kind != kOrderedActionKind) return p;
    std::function<void()> action;
    {
      std::lock_guard lock(orderedMutex_);
      // A marker whose action a newer one replaced stands for nothing any more.
      if (p.Get() == orderedMarker_.Get()) {
        action = std::move(orderedAction_);
        orderedAction_ = nullptr;
        orderedMarker_ = nullptr;
      }
    }
    if (action) action();
    // After an action the loop only takes what is already waiting, so a marker does not make the
    // call wait a second full timeout; with nothing waiting it returns null.
    timeout = std::chrono::milliseconds(0);
  }
}

void CKelVisualisationPort::DeliverInOrder(std::function<void()> action) {
  auto marker = MakeCom<CKelAPacket>();
  marker->put_Kind(kOrderedActionKind);
  ComPtr<IKelAPacket> packet(marker.Get());
  {
    std::lock_guard lock(orderedMutex_);
    // Marker and action are set together before the push, so WaitForPacket finding the marker also
    // finds its action; a newer call replaces both and leaves the older marker stale.
    orderedMarker_ = packet;
    orderedAction_ = std::move(action);
  }
  inbox_->Push({packet});
}

std::uint64_t CKelVisualisationPort::TakeDroppedCount() {
  const std::uint64_t dropped = inbox_->TakeDroppedCount();
  if (dropped) {
    // The marker of an action on its way may be among what was given up: a new whole
    // state comes instead.
    std::lock_guard lock(orderedMutex_);
    orderedAction_ = nullptr;
    orderedMarker_ = nullptr;
    wholeStateWanted_ = true;
  }
  return dropped;
}

bool CKelVisualisationPort::TakeWholeStateWanted() {
  {
    std::lock_guard lock(orderedMutex_);
    if (orderedAction_) return false;  // one is on its way: it answers this wish too
  }
  return wholeStateWanted_.exchange(false);
}

std::int32_t CKelVisualisationPort::ConnectionState() const { return channel_->ConnectionState(); }
