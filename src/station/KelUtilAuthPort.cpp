/*
 * Attaches to the login interface of a station object and forwards each operation to it. A missing
 * attachment becomes E_FAIL, and a ComError thrown by the service becomes that call's result code.
 */
#include "station/KelUtilAuthPort.h"

#include "platform/ComError.h"
#include "suite/SuiteIds.h"

void CKelUtilAuthPort::Attach(IUnknown* stationObject) {
  if (!stationObject) throw ComError(E_POINTER, IKelALogin::IID);
  ComPtr<IUnknown> station(stationObject);
  ComPtr<IKelALogin> login;
  // Both pointers are stored only after the query succeeded, so a failed Attach leaves the earlier
  // attachment in place.
  ThrowIfFailed(station.As(login), IKelALogin::IID);
  station_ = std::move(station);
  login_ = std::move(login);
}

void CKelUtilAuthPort::Detach() {
  login_.Reset();
  station_.Reset();
}

namespace {

// A failure the login service raises instead of returning comes back as its code.
template <class Call>
HRESULT Guarded(Call call) {
  try {
    return call();
  } catch (const ComError& e) {
    return e.Error();
  }
}

}  // namespace

HRESULT CKelUtilAuthPort::GetCurrentUser(std::string* name) const {
  // Each operation checks the attachment first, so Detach alone makes every later call fail.
  if (!login_) return E_FAIL;
  return Guarded([&]() -> HRESULT {
    std::string user;
    HRESULT hr = login_->GetCurrentUser(&user);
    // A success code other than S_OK counts as nobody logged in. The name is written only on S_OK.
    if (hr != S_OK) return FAILED(hr) ? hr : suite::KELA_E_NOT_LOGGED_IN;
    if (name) *name = user;
    return S_OK;
  });
}

HRESULT CKelUtilAuthPort::Login(const std::string& name, const std::string& password) const {
  if (!login_) return E_FAIL;
  return Guarded([&]() -> HRESULT { return login_->Login(name, password); });
}

HRESULT CKelUtilAuthPort::LoginSessionUser() const {
  if (!login_) return E_FAIL;
  return Guarded([&]() -> HRESULT { return login_->LoginSessionUser(); });
}

HRESULT CKelUtilAuthPort::Logout() const {
  if (!login_) return E_FAIL;
  return Guarded([&]() -> HRESULT { return login_->Logout(1); });
}

HRESULT CKelUtilAuthPort::CheckRight(const GUID& right) const {
  if (!login_) return E_FAIL;
  return Guarded([&]() -> HRESULT { return login_->CheckRight(right); });
}
