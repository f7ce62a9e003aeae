#pragma once
// One project of the project-information component.
#include "suite/IKelAPacketCarrier.h"
#include "suite/IKelALuventoProjectInfo.h"

namespace KELLUVENTOOBJECTS {

struct IKelALuventoProject : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("CB04F24E-367D-48E9-9286-F41E7912B243");
  // The data object kept under key (IKelALuventoProjectData).
  virtual HRESULT GetDataObject(const GUID& key, const GUID& iid, void** out) = 0;          // slot 3
  virtual HRESULT GetProjectInfo(IKelALuventoProjectInfo** out) = 0;                        // slot 4
  // A lock object for the station instance (IKelALuventoProjectLock).
  virtual HRESULT GetLock(const GUID& stationInstance, const GUID& iid, void** out) = 0;    // slot 5
  // Hands the packets to the project's visualisation.
  virtual HRESULT Send(IKelAPacketCarrier* carrier) = 0;                                    // slot 6

 protected:
  ~IKelALuventoProject() = default;
};

}  // namespace KELLUVENTOOBJECTS
