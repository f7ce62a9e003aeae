/*
 * Holds the logged-in user and their rights under mutex_, and checks names and passwords against
 * the station user database. With an empty database the operating-system user is logged in from
 * construction with every right. A successful Login replaces that with the database user's own
 * rights.
 */
#include "suite/KelStationLogin.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

#include "suite/SuiteIds.h"

CKelStationLogin::CKelStationLogin(std::filesystem::path usersFile) : db_(std::move(usersFile)) {
  if (db_.Load().empty()) {
    user_ = OperatingSystemUser();
    everyRight_ = true;
  }
}

std::string CKelStationLogin::OperatingSystemUser() {
  // When the effective user has no passwd entry the numeric id is used, e.g. uid 1000 gives
  // "1000".
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  return std::to_string(::geteuid());
}

HRESULT CKelStationLogin::CurrentUser(std::string* name) const {
  if (!name) return E_POINTER;
  std::lock_guard lock(mutex_);
  if (!user_) return suite::KELA_E_NOT_LOGGED_IN;
  *name = *user_;
  return S_OK;
}

HRESULT CKelStationLogin::Login(const std::string& name, const std::string& password) {
  auto user = db_.Verify(name, password);  // slow on purpose: outside the lock
  if (!user) return E_ACCESSDENIED;
  std::lock_guard lock(mutex_);
  user_ = user->name;
  rights_ = user->rights;
  everyRight_ = false;
  return S_OK;
}

HRESULT CKelStationLogin::LoginSessionUser(std::string* name) {
  // The database is read on each call, so users added since construction make this fail.
  if (!db_.Load().empty()) return E_ACCESSDENIED;
  std::lock_guard lock(mutex_);
  user_ = OperatingSystemUser();
  rights_.clear();
  everyRight_ = true;
  if (name) *name = *user_;
  return S_OK;
}

HRESULT CKelStationLogin::Logout(std::string* name) {
  std::lock_guard lock(mutex_);
  if (!user_) return suite::KELA_E_NOT_LOGGED_IN;
  if (name) *name = *user_;
  user_.reset();
  rights_.clear();
  everyRight_ = false;
  return S_OK;
}

HRESULT CKelStationLogin::CheckRight(const GUID& right) const {
  std::lock_guard lock(mutex_);
  if (!user_) return suite::KELA_E_NOT_LOGGED_IN;
  // everyRight_ grants any GUID; otherwise the user's list is searched from start to end.
  if (everyRight_ || std::find(rights_.begin(), rights_.end(), right) != rights_.end()) return S_OK;
  return E_ACCESSDENIED;
}
