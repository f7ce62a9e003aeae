#pragma once
// The station user's packet listener: login and logout packets of the station arrive on
// any thread and go straight to the application model's queue.
#include "station/LuventoListenerOwner.h"
#include "suite/IKelAPacketListener.h"

class CLuventoEditStationUser;

class CLuventoEditStationListener : public ::IKelAPacketListener {
 public:
  explicit CLuventoEditStationListener(CLuventoEditStationUser* owner);

  HRESULT OnPacket(IKelAPacketCarrier* carrier) override { return owner_.Forward(carrier); }
  void DetachOwner() { owner_.Detach(); }

 protected:
  virtual ~CLuventoEditStationListener() = default;

 private:
  CLuventoListenerOwner owner_;
};
