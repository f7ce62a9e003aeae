/*
 * Holds the editor-wide state shared by the document and the main frame: the station user coupled
 * to the suite, the queue of station packets, the document pointer, the edit right and the open
 * project's lock. Packets enter the queue through PacketArrived and leave it in
 * DeliverStationPackets, each wrapped as a message for the observers. Suite failures thrown as
 * ComError are turned back into HRESULTs at the public entry points.
 */
#include "app/LuventoEditAppModel.h"

#include <new>

#include "app/AppStationMsg.h"
#include "app/KelLuventoEditorDoc.h"
#include "platform/ClassRegistry.h"
#include "platform/ComError.h"
#include "suite/IKelALuventoProjects.h"
#include "suite/SuiteIds.h"

using namespace KELLUVENTOOBJECTS;

CLuventoEditAppModel::~CLuventoEditAppModel() {
  // The project lock is given up first, while the station user it was taken for still exists; the
  // queue is released last.
  UnlockProject();
  stationUser_.reset();
  queue_.Release();
}

void* CLuventoEditAppModel::QueryGuid(const GUID& guid) {
  // Only this class's own identifier is answered here; every other one goes to the base model.
  if (guid == CLSID) return static_cast<ISubject*>(this);
  return CMvcModel::QueryGuid(guid);
}

HRESULT CLuventoEditAppModel::CreatePacketQueue() {
  queue_.Create();
  return S_OK;
}

void CLuventoEditAppModel::ReleasePacketQueue() { queue_.Release(); }

HRESULT CLuventoEditAppModel::PacketArrived(IKelAPacketCarrier* carrier) { return queue_.Append(carrier); }

// out is emptied first, so on any failure the caller holds no user; the new user is handed over
// only after both creating the station object and connecting succeeded.
HRESULT CLuventoEditAppModel::CreateStationUser(std::unique_ptr<CLuventoEditStationUser>& out) {
  out.reset();
  auto user = std::make_unique<CLuventoEditStationUser>(this);
  try {
    user->CreateStationObject();
    user->Connect();
  } catch (const ComError& e) {
    return e.Error();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  out = std::move(user);
  return S_OK;
}

// There is no message filter to configure here: calls into the suite are plain calls.
HRESULT CLuventoEditAppModel::StartStationCoupling() {
  // A second start would replace a live user, so it is refused.
  if (stationUser_) return E_UNEXPECTED;
  return CreateStationUser(stationUser_);
}

void CLuventoEditAppModel::CloseStationUser() {
  if (!stationUser_) return;
  try {
    stationUser_->Close();
  } catch (const ComError&) {
    // Closing goes on: the user is deleted either way.
  }
  stationUser_.reset();
}

void CLuventoEditAppModel::DeliverStationPackets() {
  // The loop takes one packet at a time in queue order and ends only when the queue is empty, so
  // packets appended while observers run are delivered in the same call.
  while (ComPtr<IKelAPacket> packet = queue_.TakeFirst()) {
    auto* message = new CAppStationMsg(packet.Get());
    UpdateAllObservers(nullptr, message);
    message->Release();
  }
}

GUID CLuventoEditAppModel::GetProjectId() const {
  if (!document_) return GUID_NULL;
  return document_->GetProjectId();
}

void CLuventoEditAppModel::RecomputeMayEdit() {
  // Without a station user, or with any answer other than S_OK, editing is off.
  mayEdit_ = stationUser_ && stationUser_->GetLoginPort().CheckRight(suite::RIGHT_Edit) == S_OK;
}

HRESULT CLuventoEditAppModel::OpenProject(const GUID& project) {
  if (!document_) return E_POINTER;
  try {
    return document_->OpenAnotherProject(project);
  } catch (const ComError& e) {
    return e.Error();
  }
}

void CLuventoEditAppModel::CloseProject() {
  if (!document_) return;
  document_->EmptyPacketQueue();
  document_->CloseProject();
}

HRESULT CLuventoEditAppModel::LockProject(const CLuventoEditProjectModel& model) {
  // Any earlier lock is given up first, so a failure below leaves no lock held.
  UnlockProject();
  try {
    if (!stationUser_ || !model.GetProjectObject()) return E_UNEXPECTED;
    GUID instance = stationUser_->GetInstanceId();
    ComPtr<IKelALuventoProjectLock> lock;
    HRESULT hr = model.GetProjectObject()->GetLock(instance, IKelALuventoProjectLock::IID, lock.PutVoid());
    // A success that gives no interface becomes E_NOINTERFACE; a failure keeps its own code.
    if (FAILED(hr) || !lock) return FAILED(hr) ? hr : E_NOINTERFACE;
    // There is no window handle to give; the lock only needs to know who holds it.
    if (FAILED(hr = lock->Lock(0))) return hr;
    // The lock is kept only once Lock succeeded; on failure the local pointer lets it go.
    projectLock_ = std::move(lock);
    return S_OK;
  } catch (const ComError& e) {
    return e.Error();
  }
}

void CLuventoEditAppModel::UnlockProject() {
  if (!projectLock_) return;
  projectLock_->Unlock();
  projectLock_.Reset();
}

ComPtr<IUnknown> CLuventoEditAppModel::GetRootObject() const {
  // The station's project source is preferred; only without it is a new projects object created,
  // and a failed creation gives null.
  if (stationUser_ && stationUser_->GetProjectSource()) return stationUser_->GetProjectSource();
  ComPtr<IKelALuventoProjects> root;
  if (FAILED(CoCreateInstance(suite::CLSID_KelLuventoProjects, root))) return nullptr;
  return ComPtr<IUnknown>(static_cast<IUnknown*>(root.Get()));
}
