/*
 * A project object for one GUID. Data, info and lock objects are made fresh on each request.
 * Sending, connection state and listener registration all go to the channel shared by every
 * project object of that GUID.
 */
#include "suite/KelLuventoProject.h"

#include "suite/KelLuventoProjectData.h"
#include "suite/KelLuventoProjectInfo.h"
#include "suite/KelLuventoProjectLock.h"
#include "suite/SuiteIds.h"

using namespace KELLUVENTOOBJECTS;

CKelLuventoProject::CKelLuventoProject(SuiteContextPtr context, const GUID& project)
    : context_(std::move(context)), project_(project), channel_(CKelLuventoProjectChannel::For(project)) {}

HRESULT CKelLuventoProject::GetDataObject(const GUID& key, const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only the Luvento editor key is known; any other key gives E_INVALIDARG.
  if (key != suite::KEY_LuventoEditor) return E_INVALIDARG;
  KelLuventoProjectRecord r;
  // The record is read only to learn that the project exists. It is not used further, and the data
  // object reads the store again when asked.
  HRESULT hr = context_->Store().Read(project_, &r);
  if (FAILED(hr)) return hr;
  return MakeCom<CKelLuventoProjectData>(context_, project_)->QueryInterface(iid, out);
}

HRESULT CKelLuventoProject::GetProjectInfo(IKelALuventoProjectInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  KelLuventoProjectRecord r;
  HRESULT hr = context_->Store().Read(project_, &r);
  if (FAILED(hr)) return hr;
  *out = MakeCom<CKelLuventoProjectInfo>(context_, std::move(r)).Detach();
  return S_OK;
}

HRESULT CKelLuventoProject::GetLock(const GUID& stationInstance, const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A new lock object is made on each call and is not yet locked; the caller must call Lock on it.
  return MakeCom<CKelLuventoProjectLock>(context_, project_, stationInstance)->QueryInterface(iid, out);
}

HRESULT CKelLuventoProject::Send(IKelAPacketCarrier* carrier) { return channel_->SendToVisualisation(carrier); }

HRESULT CKelLuventoProject::GetConnectionState(std::int32_t* out) {
  if (!out) return E_POINTER;
  *out = channel_->ConnectionState();
  return S_OK;
}

HRESULT CKelLuventoProject::SetConnectionState(std::int32_t state) {
  // Only connected and not connected are accepted; any other value leaves the channel unchanged.
  if (state != suite::kConnected && state != suite::kNotConnected) return E_INVALIDARG;
  channel_->SetConnectionState(state);
  return S_OK;
}

HRESULT CKelLuventoProject::Advise(IKelAPacketListener* listener, std::uint32_t* cookie) {
  return channel_->ToProgram().Advise(listener, cookie);
}

HRESULT CKelLuventoProject::Unadvise(std::uint32_t cookie) { return channel_->ToProgram().Unadvise(cookie); }
