#pragma once
// The creatable, free-threaded form of a station user's COM object: interlocked
// reference counting, query for IUnknown and the packet listener, deleted at count 0.
#include <atomic>
#include <utility>

#include "suite/IKelAPacketListener.h"

template <class T>
class CLuventoEditStationUserComObject final : public T {
 public:
  template <class... Args>
  explicit CLuventoEditStationUserComObject(Args&&... args) : T(std::forward<Args>(args)...) {}

  HRESULT QueryInterface(const GUID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IUnknown::IID && iid != ::IKelAPacketListener::IID) return E_NOINTERFACE;
    *out = static_cast<::IKelAPacketListener*>(this);
    AddRef();
    return S_OK;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ~CLuventoEditStationUserComObject() override = default;
  std::atomic<std::uint32_t> refs_{0};
};
