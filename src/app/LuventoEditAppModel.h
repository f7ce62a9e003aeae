#pragma once
// The application-wide model: the station user, the queue through which the station's
// packets pass from COM threads to the main thread, the current main document, the
// current user's edit right and the lock of the open project. Observers (the main frame)
// hear of every station packet as a CAppStationMsg.
#include <memory>

#include "app/MvcModel.h"
#include "model/LuventoEditProjectModel.h"
#include "station/LuventoEditStationUser.h"
#include "station/LuventoPacketQueue.h"
#include "suite/IKelALuventoProjectLock.h"

class CKelLuventoEditorDoc;

class CLuventoEditAppModel : public CMvcModel, public ILuventoPacketSink, public ILuventoEditProjectOwner {
 public:
  static constexpr GUID CLSID = GUID::FromLiteral("083045AC-500C-4733-9299-0301C9AC8E90");

  CLuventoEditAppModel() = default;
  ~CLuventoEditAppModel() override;

  void* QueryGuid(const GUID& guid) override;

  // Two hooks kept for their place in the interface; they do nothing.
  virtual HRESULT OnHookReserved1() { return S_OK; }
  virtual void OnHookReserved2() {}
  // Always S_OK; without a packet list the model simply has no queue.
  virtual HRESULT CreatePacketQueue();
  virtual void ReleasePacketQueue();
  // Any thread: appends the carrier's packets under the model's lock.
  HRESULT PacketArrived(IKelAPacketCarrier* carrier) override;
  // A connected station user, or the error that stopped it.
  virtual HRESULT CreateStationUser(std::unique_ptr<CLuventoEditStationUser>& out);

  // E_UNEXPECTED when a station user exists already.
  HRESULT StartStationCoupling();
  void CloseStationUser();
  CLuventoEditStationUser* GetStationUser() const { return stationUser_.get(); }
  bool HasPacketQueue() const { return queue_.Exists(); }

  // Main thread, on every timer tick and when packets arrive: every queued station
  // packet, in order.
  void DeliverStationPackets();
  // Raised on every station packet appended (any thread).
  void SetPacketArrivalSignal(CEventSignal* signal) { queue_.SetArrivalSignal(signal); }

  CKelLuventoEditorDoc* GetDocument() const { return document_; }
  void SetDocument(CKelLuventoEditorDoc* document) { document_ = document; }
  // The open project's identifier; null without a document or project.
  GUID GetProjectId() const;

  bool GetMayEdit() const { return mayEdit_; }
  void RecomputeMayEdit();

  // Switches the document to another project; E_POINTER without a document.
  HRESULT OpenProject(const GUID& project);
  // Drops the document's queued packets unprocessed, then closes its project.
  void CloseProject();

  // The lock of the open project, held for this station instance until UnlockProject.
  HRESULT LockProject(const CLuventoEditProjectModel& model);
  void UnlockProject();

  // ILuventoEditProjectOwner: the projects' root object of the station, else the
  // component's own root.
  ComPtr<IUnknown> GetRootObject() const override;

 private:
  std::unique_ptr<CLuventoEditStationUser> stationUser_;
  CLuventoPacketQueue queue_;
  CKelLuventoEditorDoc* document_ = nullptr;
  bool mayEdit_ = false;
  ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectLock> projectLock_;
};
