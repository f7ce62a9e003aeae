/*
 * An ordered list of packets behind IKelAPacketList. Packets can be added at either end, read by
 * index, taken from either end, removed by index, counted and cleared. The interface's reserved
 * slots are filled with stubs.
 */
#pragma once
#include <deque>
#include <mutex>

#include "suite/IKelAPacketList.h"

// An ordered packet list; insertion order is kept, TakeFirst serves it as a queue.
class CKelAPacketList final : public ComObject<IKelAPacketList> {
 public:
  HRESULT get_Count(std::int32_t* out) override;
  HRESULT GetItem(std::int32_t index, IKelAPacket** out) override;
  HRESULT TakeFirst(IKelAPacket** out) override;
  HRESULT TakeLast(IKelAPacket** out) override;
  HRESULT AddFirst(IKelAPacket* packet) override;
  HRESULT Add(IKelAPacket* packet) override;
  HRESULT Append(IKelAPacketList* other) override;
  HRESULT RemoveAt(std::int32_t index) override;
  HRESULT Clear() override;
  // Reserved12 to Reserved22 only keep the interface's slots filled; each answers E_NOTIMPL.
  HRESULT Reserved12() override { return E_NOTIMPL; }
  HRESULT Reserved13() override { return E_NOTIMPL; }
  HRESULT Reserved14() override { return E_NOTIMPL; }
  HRESULT Reserved15() override { return E_NOTIMPL; }
  HRESULT Reserved16() override { return E_NOTIMPL; }
  HRESULT Reserved17() override { return E_NOTIMPL; }
  HRESULT Reserved18() override { return E_NOTIMPL; }
  HRESULT Reserved19() override { return E_NOTIMPL; }
  HRESULT Reserved20() override { return E_NOTIMPL; }
  HRESULT Reserved21() override { return E_NOTIMPL; }
  HRESULT Reserved22() override { return E_NOTIMPL; }
  HRESULT IsEmpty(std::int16_t* out) override;

 private:
  std::mutex mutex_;
  // The ComPtr entries keep a reference to each packet for as long as it stays in the list.
  std::deque<ComPtr<IKelAPacket>> packets_;
};
