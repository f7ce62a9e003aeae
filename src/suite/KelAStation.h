/*
 * Declares the station class, which implements the station, site, session and login interfaces on
 * one object. The Reserved slots answer E_NOTIMPL, and Run succeeds without doing anything.
 * Current-user and right checks go straight to the login member, while logins and logouts also
 * post station events through the dispatcher member.
 */
#pragma once
#include "suite/IKelALogin.h"
#include "suite/IKelAStation.h"
#include "suite/IKelAStationSession.h"
#include "suite/IKelAStationSite.h"
#include "suite/KelPacketDispatcher.h"
#include "suite/KelStationLogin.h"
#include "suite/KelSuiteContext.h"

// The station of this process. It is its own first and second object and its own
// login service; logins and logouts reach advised listeners as station packets.
class CKelAStation final : public ComObject<IKelAStation, IKelAStationSite, IKelAStationSession, IKelALogin> {
 public:
  explicit CKelAStation(SuiteContextPtr context);

  HRESULT Run() override { return S_OK; }
  HRESULT GetInstanceId(GUID* out) override;
  HRESULT GetDataFolder(std::string* out) override;
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT Reserved11() override { return E_NOTIMPL; }
  HRESULT Reserved12() override { return E_NOTIMPL; }
  HRESULT GetObject(const GUID& iid, void** out) override;
  HRESULT Advise(IKelAPacketListener* listener, std::uint32_t* cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;

  HRESULT GetStationName(std::string* out) override;
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT GetSession(IUnknown** out) override;

  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT GetProjectSource(IUnknown** out) override;

  HRESULT GetCurrentUser(std::string* name) override { return login_.CurrentUser(name); }
  HRESULT Login(const std::string& name, const std::string& password) override;
  HRESULT Logout(std::int32_t flags) override;
  HRESULT CheckRight(const GUID& right) override { return login_.CheckRight(right); }
  HRESULT LoginSessionUser() override;

 private:
  void PostStationEvent(std::int32_t code, const std::string& user);

  // context_ must stay declared before instance_ and login_. Members are built in declaration
  // order, and both of their initialisers read context_.
  SuiteContextPtr context_;
  GUID instance_;
  CKelStationLogin login_;
  // Holds the listeners registered through Advise; PostStationEvent posts to them.
  CKelPacketDispatcher listeners_;
};
