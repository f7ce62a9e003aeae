#pragma once
// Who is logged in at the station, as the main window shows it, with the edit right that
// goes with it: read when made, then followed through the station's login and logout
// events as the application model delivers them.
#include <functional>
#include <string>

#include "app/MvcObserver.h"

struct IKelAPacket;
class CKelUtilAuthPort;
class CLuventoEditAppModel;

class CLuventoLoggedInUser final : public CMvcObserver {
 public:
  // loginPort: the station user's login port, null without a station user.
  CLuventoLoggedInUser(CLuventoEditAppModel& app, CKelUtilAuthPort* loginPort);
  ~CLuventoLoggedInUser() override;

  // Empty while nobody is logged in.
  const std::string& Name() const { return name_; }
  bool IsLoggedIn() const { return !name_.empty(); }
  CKelUtilAuthPort* LoginPort() const { return loginPort_; }

  // Called after every login or logout event, once the name and the right are current.
  void SetChangeHandler(std::function<void()> changed) { changed_ = std::move(changed); }

  // The station's packets, from the application model.
  void OnUpdate(ISubject* subject, IMessage* message) override;

 private:
  void OnStationPacket(IKelAPacket& packet);
  // Who the login component names as logged in now; false when it cannot say.
  bool ReadCurrentUser(std::string& name) const;

  CLuventoEditAppModel& app_;
  CKelUtilAuthPort* loginPort_;
  std::string name_;
  std::function<void()> changed_;
};
