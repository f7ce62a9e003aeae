/*
 * Copies the project record's header, the document's settings and every installation with its data
 * points into plain value structs. Take resets the snapshot, reads the record, then walks the
 * installation manager with the installation iterator. For each installation it copies the data
 * points by index through the two CopyOf helpers. Once Take returns, the snapshot holds no pointer
 * into the document.
 */
#include "model/LuventoEditPrjXMLSnapshot.h"

#include "model/ItLuventoInst.h"

namespace {

// Deep-copies one data point into the snapshot's value form.
CLuventoEditPrjXMLSnapshot::DataPoint CopyOf(const CLuventoDataPoint& dataPoint) {
  CLuventoEditPrjXMLSnapshot::DataPoint copy;
  copy.gid = dataPoint.GetGid();
  copy.luventoType = dataPoint.GetLuventoType();
  copy.kind = dataPoint.GetKind();
  copy.access = dataPoint.GetAccess();
  copy.value = dataPoint.GetValue();
  // Only string points carry a string value. Every other kind keeps an empty stringValue and is
  // written from the numeric value.
  if (copy.kind == DataPointKindString) copy.stringValue = dataPoint.GetStringValue();
  copy.name = dataPoint.GetName();
  copy.unit = dataPoint.GetUnit();
  copy.description = dataPoint.GetDescription();
  return copy;
}

CLuventoEditPrjXMLSnapshot::Installation CopyOf(const CLuventoInstallation& installation) {
  CLuventoEditPrjXMLSnapshot::Installation copy;
  copy.gid = installation.GetGid();
  copy.name = installation.GetName();
  copy.url = installation.GetUrl();
  copy.userName = installation.GetUserName();
  copy.password = installation.GetPassword();
  copy.description = installation.GetDescription();
  copy.room = installation.GetRoom();
  copy.allRooms = installation.GetAllRooms();
  // Reserves the reported count once so the loop's push_back does not reallocate.
  copy.dataPoints.reserve(static_cast<std::size_t>(installation.GetDataPointCount()));
  // A null entry at an index is skipped, so the copy can hold fewer points than GetDataPointCount
  // reported.
  for (int index = 0; index < installation.GetDataPointCount(); ++index)
    if (const CLuventoDataPoint* dataPoint = installation.GetDataPointAt(index))
      copy.dataPoints.push_back(CopyOf(*dataPoint));
  return copy;
}

}  // namespace

HRESULT CLuventoEditPrjXMLSnapshot::Take(ILuventoEditPrjXMLDocument* document,
                                         KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record,
                                         CLuventoEditPrjXMLSnapshot& snapshot) {
  if (!document || !record) return E_POINTER;
  // Clears any earlier content so a reused snapshot keeps nothing from a previous project.
  snapshot = CLuventoEditPrjXMLSnapshot{};
  // The getters' results are not checked, so a failing getter does not stop the snapshot.
  record->GetName(&snapshot.name);
  record->GetAuthor(&snapshot.author);
  record->GetDescription(&snapshot.description);
  record->GetCreated(&snapshot.created);
  record->GetLastModified(&snapshot.modified);
  GUID gid;
  // When GetId fails, gidText stays empty and the file's GID attribute is written empty.
  if (SUCCEEDED(record->GetId(&gid))) snapshot.gidText = gid.ToString36();
  snapshot.connectAtStart = document->GetConnectAtStart();
  snapshot.statusFolderGid = document->GetStatusFolderGid();
  snapshot.connectionStateGid = document->GetConnectionStateGid();
  CLuventoInstallationMgr& installations = document->GetInstallationMgr();
  snapshot.installations.reserve(static_cast<std::size_t>(installations.GetCount()));
  CItLuventoInst it(installations);
  // The iterator returns null after the last installation, which ends the loop.
  for (CLuventoInstallation* installation = it.Current(); installation; installation = it.Next())
    snapshot.installations.push_back(CopyOf(*installation));
  return S_OK;
}
