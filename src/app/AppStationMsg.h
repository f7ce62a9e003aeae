#pragma once
// One station packet on its way from the application model's queue to the observers.
#include "app/AppMsg.h"
#include "suite/IKelAPacket.h"

class CAppStationMsg : public CAppMsg {
 public:
  static constexpr GUID CLSID = GUID::FromLiteral("C49E4778-53E1-430A-BB5B-552FC22396BD");
  static constexpr std::uint32_t kType = 1;

  explicit CAppStationMsg(IKelAPacket* packet) : CAppMsg(kType), packet_(packet) {}

  void* QueryGuid(const GUID& guid) override;
  IKelAPacket* GetPacket() const { return packet_.Get(); }

 private:
  ComPtr<IKelAPacket> packet_;
};
