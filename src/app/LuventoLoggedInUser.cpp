/*
 * Tracks the station user's name. It is read from the login port when the object is made, then
 * updated from the station's login and logout events that reach the application model's observers.
 * Each such event recomputes the edit right and calls the change handler.
 */
#include "app/LuventoLoggedInUser.h"

#include "app/AppStationMsg.h"
#include "app/LuventoEditAppModel.h"
#include "station/KelUtilAuthPort.h"
#include "suite/IKelAPacket.h"
#include "suite/SuiteIds.h"

CLuventoLoggedInUser::CLuventoLoggedInUser(CLuventoEditAppModel& app, CKelUtilAuthPort* loginPort)
    : app_(app), loginPort_(loginPort) {
  ReadCurrentUser(name_);  // empty when the login component names nobody
  app_.AddObserver(this);
  // Recomputed once the name is read and the observer is registered.
  app_.RecomputeMayEdit();
}

CLuventoLoggedInUser::~CLuventoLoggedInUser() { app_.RemoveObserver(this); }

bool CLuventoLoggedInUser::ReadCurrentUser(std::string& name) const {
  name.clear();
  return loginPort_ && loginPort_->GetCurrentUser(&name) == S_OK;
}

void CLuventoLoggedInUser::OnUpdate(ISubject*, IMessage* message) {
  auto* station = static_cast<CAppStationMsg*>(message ? message->QueryGuid(CAppStationMsg::CLSID) : nullptr);
  if (station && station->GetPacket()) OnStationPacket(*station->GetPacket());
}

void CLuventoLoggedInUser::OnStationPacket(IKelAPacket& packet) {
  std::int16_t kind = 0;
  std::int32_t code = 0;
  // Only station events with the login or logout code go on; any other packet returns before the
  // right is recomputed.
  if (FAILED(packet.get_Kind(&kind)) || kind != suite::kStationEvent) return;
  if (FAILED(packet.get_Code(&code)) || (code != suite::kUserLogin && code != suite::kUserLogout)) return;
  Variant value;
  // A packet without a text value leaves the name as it was.
  if (SUCCEEDED(packet.get_Value(&value)) && value.GetType() == Variant::Type::Text) {
    if (code == suite::kUserLogout) {
      name_.clear();
    } else {
      // The login component names who is logged in now; the packet's name otherwise.
      if (!ReadCurrentUser(name_)) name_ = value.Text();
    }
  }
  // Whatever the packet carried, the right is asked for again.
  app_.RecomputeMayEdit();
  if (changed_) changed_();
}
