/*
 * A reference-counted message; From recognises one by asking it for its CLSID and casting the
 * returned IMessage facet back to this class.
 */
#include "organizer/LuventoEditPrjMgrUpdateInfo.h"

void* CLuventoEditPrjMgrUpdateInfo::QueryGuid(const GUID& guid) {
  if (guid == CLSID || guid == IMessage::IID || guid == IQueryGuid::IID) return static_cast<IMessage*>(this);
  if (guid == IRefCount::IID) return static_cast<IRefCount*>(this);
  return nullptr;
}

std::uint32_t CLuventoEditPrjMgrUpdateInfo::Release() {
  std::uint32_t left = --refs_;
  // Deletes itself when the last reference goes; the initial count of one belongs to the creator.
  if (left == 0) delete this;
  return left;
}

const CLuventoEditPrjMgrUpdateInfo* CLuventoEditPrjMgrUpdateInfo::From(IMessage* message) {
  if (!message) return nullptr;
  auto* facet = static_cast<IMessage*>(message->QueryGuid(CLSID));
  return facet ? static_cast<CLuventoEditPrjMgrUpdateInfo*>(facet) : nullptr;
}
