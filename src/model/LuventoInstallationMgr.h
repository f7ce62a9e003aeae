#pragma once
// The installations of the open project, in insertion order; identified by GUID only.
#include <memory>
#include <vector>

#include "model/LuventoInstallation.h"

class CLuventoInstallationMgr {
 public:
  explicit CLuventoInstallationMgr(ILuventoBoxHost& host = NullBoxHost()) : host_(&host) {}
  virtual ~CLuventoInstallationMgr() = default;
  CLuventoInstallationMgr(const CLuventoInstallationMgr&) = delete;
  CLuventoInstallationMgr& operator=(const CLuventoInstallationMgr&) = delete;

  // A new installation with the defaults, appended; null when it cannot be created.
  CLuventoInstallation* AddNew();
  CLuventoInstallation* Find(const GUID& gid) const;
  bool Remove(const GUID& gid);
  void RemoveAll() { installations_.clear(); }

  bool ConnectAll();
  bool DisconnectAll();
  bool AreAllConnected() const;

  int GetCount() const { return static_cast<int>(installations_.size()); }
  CLuventoInstallation* GetAt(int position) const;

 private:
  std::vector<std::unique_ptr<CLuventoInstallation>> installations_;
  ILuventoBoxHost* host_;
};
