#include "model/LuventoInstallationMgr.h"

#include <new>

CLuventoInstallation* CLuventoInstallationMgr::AddNew() {
  try {
    installations_.push_back(std::make_unique<CLuventoInstallation>(*host_));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return installations_.back().get();
}

CLuventoInstallation* CLuventoInstallationMgr::Find(const GUID& gid) const {
  for (const auto& inst : installations_)
    if (inst->GetGid() == gid) return inst.get();
  return nullptr;
}

bool CLuventoInstallationMgr::Remove(const GUID& gid) {
  for (auto it = installations_.begin(); it != installations_.end(); ++it) {
    if ((*it)->GetGid() == gid) {
      installations_.erase(it);
      return true;
    }
  }
  return false;
}

bool CLuventoInstallationMgr::ConnectAll() {
  if (installations_.empty()) return false;
  bool all = true;
  for (const auto& inst : installations_) all = inst->Connect() && all;  // every one, also after a failure
  return all;
}

bool CLuventoInstallationMgr::DisconnectAll() {
  for (const auto& inst : installations_) inst->Disconnect();
  return true;
}

bool CLuventoInstallationMgr::AreAllConnected() const {
  if (installations_.empty()) return false;
  for (const auto& inst : installations_)
    if (!inst->IsConnected()) return false;
  return true;
}

CLuventoInstallation* CLuventoInstallationMgr::GetAt(int position) const {
  return position >= 0 && position < GetCount() ? installations_[static_cast<std::size_t>(position)].get() : nullptr;
}
