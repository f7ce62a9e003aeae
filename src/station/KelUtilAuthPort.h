#pragma once
// The login port: a thin wrapper around the station's login service, attached to the
// station's second object while the station user is connected. Detached, every
// operation gives E_FAIL, so nobody is shown and no right is held. A failure the service
// raises inside an operation is given back as the operation's result.
#include <string>

#include "suite/IKelALogin.h"

class CKelUtilAuthPort {
 public:
  CKelUtilAuthPort() = default;
  virtual ~CKelUtilAuthPort() = default;
  CKelUtilAuthPort(const CKelUtilAuthPort&) = delete;
  CKelUtilAuthPort& operator=(const CKelUtilAuthPort&) = delete;

  // Raises a ComError when the object has no login service.
  void Attach(IUnknown* stationObject);
  void Detach();
  bool IsAttached() const { return login_ != nullptr; }

  // 0 with the name; 0x8004A005 when nobody is logged in.
  HRESULT GetCurrentUser(std::string* name) const;
  HRESULT Login(const std::string& name, const std::string& password) const;
  HRESULT Logout() const;
  // The station's session user again, where the station has no users.
  HRESULT LoginSessionUser() const;
  // 0 when the current user holds the right.
  HRESULT CheckRight(const GUID& right) const;

 private:
  ComPtr<IUnknown> station_;
  ComPtr<IKelALogin> login_;
};
