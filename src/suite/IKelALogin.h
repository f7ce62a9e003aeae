#pragma once
// The station's login service.
#include <string>

#include "platform/Unknown.h"

struct IKelALogin : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("89AAE500-E67B-4E40-9E5D-DF8BB1BAA9C6");
  // 0x8004A005 when nobody is logged in.
  virtual HRESULT GetCurrentUser(std::string* name) = 0;                            // slot 3
  virtual HRESULT Login(const std::string& name, const std::string& password) = 0;  // slot 4
  virtual HRESULT Logout(std::int32_t flags) = 0;                                   // slot 5
  // 0 when the current user holds the right.
  virtual HRESULT CheckRight(const GUID& right) = 0;                                // slot 6
  // For the station's own windows, never for a remote page: without a user database the
  // user of the session logs in again with every right, as at the start (the session has
  // said who it is); E_ACCESSDENIED while the station has users.
  virtual HRESULT LoginSessionUser() = 0;  // slot 7

 protected:
  ~IKelALogin() = default;
};
