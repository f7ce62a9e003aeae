/*
 * Answers its own class GUID, and passes every other query on to CAppMsg.
 */
#include "app/AppStationMsg.h"

void* CAppStationMsg::QueryGuid(const GUID& guid) {
  if (guid == CLSID) return static_cast<IMessage*>(this);
  return CAppMsg::QueryGuid(guid);
}
