#pragma once
// The main document's packet listener, registered with the open project's packet source:
// the visualisation's read and write requests arrive on any thread and go straight to
// the document's queue.
#include "station/LuventoListenerOwner.h"
#include "suite/IKelAPacketListener.h"

class CLuventoCmdListener final : public ComObject<KELCOMMON::IKelAPacketListener> {
 public:
  explicit CLuventoCmdListener(ILuventoPacketSink* document) : owner_(document) {}

  HRESULT OnPacket(IKelAPacketCarrier* carrier) override { return owner_.Forward(carrier); }
  // After the registration is withdrawn: a call still on its way reaches no document.
  void DetachOwner() { owner_.Detach(); }

 private:
  CLuventoListenerOwner owner_;
};
