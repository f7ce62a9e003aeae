#include "suite/KelVisualisationPort.h"

#include "suite/KelAPacket.h"
#include "suite/KelAPacketCarrier.h"
#include "suite/KelAPacketList.h"
#include "suite/KelAPacketValue.h"
#include "suite/SuiteIds.h"

CKelVisualisationPort::CKelVisualisationPort(const GUID& project, const IClock& clock)
    : project_(project),
      clock_(clock),
      channel_(CKelLuventoProjectChannel::For(project)),
      inbox_(channel_->AttachConsumer()) {}

CKelVisualisationPort::~CKelVisualisationPort() { channel_->DetachConsumer(inbox_); }

Variant CKelVisualisationPort::MakeWriteValue(const Variant& value, std::uint32_t fadeMs) const {
  auto v = MakeCom<CKelAPacketValue>();
  v->put_Value(value);
  if (fadeMs > 0) v->put_FadeMs(fadeMs);
  v->put_Status(suite::kStatusValue);
  v->put_Time(clock_.Now());
  return Variant(ComPtr<IUnknown>(static_cast<IKelAPacketValue*>(v.Get())));
}

HRESULT CKelVisualisationPort::WriteDataPoint(const GUID& dataPoint, const Variant& value, std::uint32_t fadeMs) {
  return SendPacket(2, dataPoint, MakeWriteValue(value, fadeMs));
}

HRESULT CKelVisualisationPort::WriteDataPoints(const std::vector<CKelPortWrite>& writes) {
  if (writes.empty()) return S_FALSE;
  auto list = MakeCom<CKelAPacketList>();
  for (const CKelPortWrite& w : writes) {
    ComPtr<IKelAPacket> p = MakePacket(2, w.dataPoint, MakeWriteValue(w.value, w.fadeMs));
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

ComPtr<IKelAPacket> CKelVisualisationPort::WaitForPacket(std::chrono::milliseconds timeout) {
  return inbox_->Wait(timeout);
}

std::int32_t CKelVisualisationPort::ConnectionState() const { return channel_->ConnectionState(); }
