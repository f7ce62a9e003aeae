/*
 * Hands out facets by GUID, and the release that drops the count to zero deletes the message.
 */
#include "app/AppMsg.h"

void* CAppMsg::QueryGuid(const GUID& guid) {
  if (guid == IQueryGuid::IID || guid == IMessage::IID || guid == CLSID) return static_cast<IMessage*>(this);
  if (guid == IRefCount::IID) return static_cast<IRefCount*>(this);
  return nullptr;
}

std::uint32_t CAppMsg::Release() {
  std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}
