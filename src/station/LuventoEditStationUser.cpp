/*
 * Builds the station connection in order. CreateStationObject makes and runs the station, Connect
 * goes from it to the site, the session and the project source, and Advise registers a listener
 * and reads every project. Close or the destructor undo these steps. The listener holds one
 * reference owned here and is detached from its owner before release. The login port is attached
 * to the session object.
 */
#include "station/LuventoEditStationUser.h"

#include <new>
#include <utility>

#include "platform/ClassRegistry.h"
#include "platform/ComError.h"
#include "station/LuventoEditStationUserComObject.h"
#include "suite/IKelACollection.h"
#include "suite/IKelAComponent.h"
#include "suite/IKelALuventoProjectInfo.h"
#include "suite/IKelALuventoProjects.h"
#include "suite/IKelAStationSession.h"
#include "suite/IKelAStationSite.h"
#include "suite/SuiteIds.h"

using namespace KELLUVENTOOBJECTS;

CLuventoEditStationUser::~CLuventoEditStationUser() {
  // A user that was never closed still withdraws its listener: no station call may
  // reach an owner that is going away.
  if (cookie_ && station_) station_->Unadvise(cookie_);
  cookie_ = 0;
  ReleaseListener();
  loginPort_.Detach();
}

HRESULT CLuventoEditStationUser::CreateStationObject() {
  station_.Reset();
  ComPtr<IKelAStation> station;
  // On any failure station_ stays null and the result is still S_OK, so callers test HasStation
  // rather than the result.
  if (FAILED(CoCreateInstance(suite::CLSID_KelAStation, station)) || !station || FAILED(station->Run())) return S_OK;
  station_ = std::move(station);
  return S_OK;
}

HRESULT CLuventoEditStationUser::Connect() {
  if (!station_) throw ComError(E_POINTER, IKelAStation::IID);
  HRESULT hr = station_->GetObject(IKelAStationSite::IID, firstObject_.PutVoid());
  // E_NOINTERFACE is let through; the check below then throws E_POINTER when no object came back.
  if (hr != E_NOINTERFACE) ThrowIfFailed(hr, IKelAStation::IID);

  ComPtr<IKelAStationSite> site;
  if (!firstObject_ || FAILED(firstObject_.As(site))) throw ComError(E_POINTER, IKelAStationSite::IID);
  ThrowIfFailed(site->GetSession(secondObject_.Put()), IKelAStationSite::IID);

  ComPtr<IKelAStationSession> session;
  if (!secondObject_ || FAILED(secondObject_.As(session))) throw ComError(E_POINTER, IKelAStationSession::IID);
  ThrowIfFailed(session->GetProjectSource(projectSource_.Put()), IKelAStationSession::IID);

  Advise();
  loginPort_.Attach(secondObject_.Get());
  return S_OK;
}

HRESULT CLuventoEditStationUser::Advise() {
  ReleaseListener();
  // The reference count starts at 0. This AddRef is the one reference listener_ holds, and
  // ReleaseListener drops it.
  auto* listener = new (std::nothrow) CLuventoEditStationUserComObject<CLuventoEditStationListener>(this);
  if (!listener) throw ComError(E_OUTOFMEMORY, IKelAPacketListener::IID);
  listener->AddRef();
  listener_ = listener;
  // The listener is already held when this throws, so a later Unadvise, Close or the destructor
  // still releases it.
  if (!station_) throw ComError(E_POINTER, IKelAStation::IID);
  ThrowIfFailed(station_->Advise(listener_, &cookie_), IKelAStation::IID);
  WalkProjects();
  return S_OK;
}

// Creates each project's component once and reads its text; only failures matter.
void CLuventoEditStationUser::WalkProjects() {
  ComPtr<IKelALuventoProjects> root;
  if (!projectSource_ || FAILED(projectSource_.As(root))) throw ComError(E_POINTER, IKelALuventoProjects::IID);
  ComPtr<IKelACollection> projects;
  ThrowIfFailed(root->GetProjects(projects.Put()), IKelALuventoProjects::IID);
  if (!projects) throw ComError(E_POINTER, IKelACollection::IID);
  std::int32_t count = 0;
  ThrowIfFailed(projects->get_Count(&count), IKelACollection::IID);
  for (std::int32_t i = 0; i < count; ++i) {
    ComPtr<IKelALuventoProjectInfo> info;
    ThrowIfFailed(projects->GetItem(i, IKelALuventoProjectInfo::IID, info.PutVoid()), IKelACollection::IID);
    GUID component;
    ThrowIfFailed(info->GetComponentClassId(&component), IKelALuventoProjectInfo::IID);
    ComPtr<IKelAText> text;
    HRESULT hr = CoCreateInstance(component, text);
    // A component without the text interface is skipped; any other failure ends the walk with a
    // ComError.
    if (hr == E_NOINTERFACE) continue;
    ThrowIfFailed(hr, IKelAComponent::IID);
    std::string discarded;
    ThrowIfFailed(text->GetText(&discarded), IKelAText::IID);
  }
}

HRESULT CLuventoEditStationUser::Unadvise() {
  if (cookie_) {
    if (!station_) return E_POINTER;
    // The cookie is cleared before the call, so the destructor does not unadvise again after this
    // call throws.
    std::uint32_t cookie = cookie_;
    cookie_ = 0;
    ThrowIfFailed(station_->Unadvise(cookie), IKelAStation::IID);
  }
  ReleaseListener();
  return S_OK;
}

HRESULT CLuventoEditStationUser::Close() {
  // The port is detached before the objects are released, because it holds the second object's
  // login interface.
  loginPort_.Detach();
  Unadvise();
  projectSource_.Reset();
  secondObject_.Reset();
  firstObject_.Reset();
  return S_OK;
}

GUID CLuventoEditStationUser::GetInstanceId() const {
  if (!station_) throw ComError(E_POINTER, suite::IID_KelAStationInstance);
  GUID id;
  ThrowIfFailed(station_->GetInstanceId(&id), suite::IID_KelAStationInstance);
  return id;
}

void CLuventoEditStationUser::ReleaseListener() {
  if (!listener_) return;
  // Detaching waits for any packet still being forwarded, so no call reaches the owner after this,
  // even while the station keeps its own reference.
  listener_->DetachOwner();
  std::exchange(listener_, nullptr)->Release();
}
