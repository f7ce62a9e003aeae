/*
 * Declares the project class, which joins the project interface and its packet-source interface on
 * one object keyed by a project GUID. The Reserved slots answer E_NOTIMPL.
 */
#pragma once
#include <memory>

#include "suite/IKelALuventoProject.h"
#include "suite/IKelALuventoProjectSource.h"
#include "suite/KelLuventoProjectChannel.h"
#include "suite/KelSuiteContext.h"

// One project of the component, with its packet source as second interface.
class CKelLuventoProject final
    : public ComObject<KELLUVENTOOBJECTS::IKelALuventoProject, KELLUVENTOOBJECTS::IKelALuventoProjectSource> {
 public:
  CKelLuventoProject(SuiteContextPtr context, const GUID& project);

  HRESULT GetDataObject(const GUID& key, const GUID& iid, void** out) override;
  HRESULT GetProjectInfo(KELLUVENTOOBJECTS::IKelALuventoProjectInfo** out) override;
  HRESULT GetLock(const GUID& stationInstance, const GUID& iid, void** out) override;
  HRESULT Send(IKelAPacketCarrier* carrier) override;

  HRESULT GetConnectionState(std::int32_t* out) override;
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT Reserved11() override { return E_NOTIMPL; }
  HRESULT Reserved12() override { return E_NOTIMPL; }
  HRESULT SetConnectionState(std::int32_t state) override;
  HRESULT Advise(IKelAPacketListener* listener, std::uint32_t* cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;

 private:
  SuiteContextPtr context_;
  // This is the GUID passed in; it is not checked against the store when the object is made.
  GUID project_;
  // Obtained from CKelLuventoProjectChannel::For, so every project object of the same GUID in this
  // process shares it, with its inboxes, listeners and connection state.
  std::shared_ptr<CKelLuventoProjectChannel> channel_;
};
