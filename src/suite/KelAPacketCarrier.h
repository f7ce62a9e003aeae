#pragma once
#include <mutex>

#include "suite/IKelAPacketCarrier.h"

// The envelope of one packet list.
class CKelAPacketCarrier final : public ComObject<IKelAPacketCarrier> {
 public:
  HRESULT get_Time(FileTime* out) override;
  HRESULT put_Time(FileTime v) override;
  // flags are reserved and must be 0; S_FALSE with nothing when no list was put.
  HRESULT GetContent(std::int32_t flags, const GUID& iid, void** out) override;
  HRESULT HasContent(std::int16_t* out) override;
  HRESULT PutList(IKelAPacketList* list) override;

 private:
  std::mutex mutex_;
  FileTime time_ = 0;
  ComPtr<IKelAPacketList> list_;
};
