#include "station/KelUtilAuthPort.h"

#include "platform/ComError.h"
#include "suite/SuiteIds.h"

void CKelUtilAuthPort::Attach(IUnknown* stationObject) {
  if (!stationObject) throw ComError(E_POINTER, IKelALogin::IID);
  ComPtr<IUnknown> station(stationObject);
  ComPtr<IKelALogin> login;
  ThrowIfFailed(station.As(login), IKelALogin::IID);
  station_ = std::move(station);
  login_ = std::move(login);
}

void CKelUtilAuthPort::Detach() {
  login_.Reset();
  station_.Reset();
}

HRESULT CKelUtilAuthPort::GetCurrentUser(std::string* name) const {
  if (!login_) return E_FAIL;
  std::string user;
  HRESULT hr = login_->GetCurrentUser(&user);
  if (hr != S_OK) return FAILED(hr) ? hr : suite::KELA_E_NOT_LOGGED_IN;
  if (name) *name = user;
  return S_OK;
}

HRESULT CKelUtilAuthPort::Login(const std::string& name, const std::string& password) const {
  return login_ ? login_->Login(name, password) : E_FAIL;
}

HRESULT CKelUtilAuthPort::Logout() const { return login_ ? login_->Logout(1) : E_FAIL; }

HRESULT CKelUtilAuthPort::CheckRight(const GUID& right) const { return login_ ? login_->CheckRight(right) : E_FAIL; }
