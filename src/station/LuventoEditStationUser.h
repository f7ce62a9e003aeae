#pragma once
// The program's connection to the suite's station: the station object with its first
// and second objects and the project collection source, the listener through which the
// station's login and logout packets reach the application model, and the login port.
// Used on the main thread only.
#include <cstdint>

#include "station/KelUtilAuthPort.h"
#include "station/LuventoEditStationListener.h"
#include "station/LuventoPacketSink.h"
#include "suite/IKelAStation.h"

class CLuventoEditStationUser {
 public:
  // owner: the application model, which takes the station's packets.
  explicit CLuventoEditStationUser(ILuventoPacketSink* owner) : owner_(owner) {}
  virtual ~CLuventoEditStationUser();
  CLuventoEditStationUser(const CLuventoEditStationUser&) = delete;
  CLuventoEditStationUser& operator=(const CLuventoEditStationUser&) = delete;

  // Without the station class there is simply no station; that is not an error here.
  HRESULT CreateStationObject();
  // Each step's failure is raised as a ComError.
  virtual HRESULT Advise();
  virtual HRESULT Unadvise();
  virtual HRESULT Connect();
  virtual HRESULT Close();

  // The station's instance identifier; raised as a ComError on failure.
  GUID GetInstanceId() const;
  ILuventoPacketSink* GetOwner() const { return owner_; }
  CKelUtilAuthPort& GetLoginPort() { return loginPort_; }
  // The root object of the projects, or null before Connect.
  const ComPtr<IUnknown>& GetProjectSource() const { return projectSource_; }
  std::uint32_t GetAdviseCookie() const { return cookie_; }
  bool HasStation() const { return station_ != nullptr; }

 private:
  void WalkProjects();
  void ReleaseListener();

  ILuventoPacketSink* owner_;
  ComPtr<IKelAStation> station_;
  ComPtr<IUnknown> firstObject_;
  ComPtr<IUnknown> secondObject_;
  ComPtr<IUnknown> projectSource_;
  CLuventoEditStationListener* listener_ = nullptr;  // holds one reference while set
  CKelUtilAuthPort loginPort_;
  std::uint32_t cookie_ = 0;
};
