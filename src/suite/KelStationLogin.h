#pragma once
// Who is logged in at this station and what the user may do. Without a user database
// the operating-system user is logged in with every right, so that a single-user
// workstation works out of the box.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "suite/KelStationUserDb.h"

class CKelStationLogin {
 public:
  explicit CKelStationLogin(std::filesystem::path usersFile);

  // 0x8004A005 when nobody is logged in.
  HRESULT CurrentUser(std::string* name) const;
  // E_ACCESSDENIED for a wrong name or password, and without a user database.
  HRESULT Login(const std::string& name, const std::string& password);
  // Without a user database: the operating-system user with every right again, as at the
  // start; E_ACCESSDENIED while there are users. The name of who logged in.
  HRESULT LoginSessionUser(std::string* name);
  // 0x8004A005 when nobody was logged in; the name of who left otherwise.
  HRESULT Logout(std::string* name);
  // 0 when held; E_ACCESSDENIED when not; 0x8004A005 when nobody is logged in.
  HRESULT CheckRight(const GUID& right) const;

  static std::string OperatingSystemUser();

 private:
  CKelStationUserDb db_;
  mutable std::mutex mutex_;
  std::optional<std::string> user_;
  std::vector<GUID> rights_;
  bool everyRight_ = false;
};
