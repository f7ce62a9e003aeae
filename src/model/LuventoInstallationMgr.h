#pragma once
// The installations of the open project, in insertion order; identified by GUID only.
// Installations and data points are found by GUID in constant time, whatever the size of
// the building.
#include <cstdint>
#include <memory>
#include <unordered_map>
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
  // The data point with this GID and its installation (the first one, should two share
  // it); nulls when there is none.
  struct DataPointRef {
    CLuventoInstallation* installation = nullptr;
    CLuventoDataPoint* dataPoint = nullptr;
  };
  DataPointRef FindDataPoint(const GUID& gid) const;
  bool Remove(const GUID& gid);
  void RemoveAll();

  bool ConnectAll();
  bool DisconnectAll();
  bool AreAllConnected() const;

  int GetCount() const { return static_cast<int>(installations_.size()); }
  CLuventoInstallation* GetAt(int position) const;

 private:
  // Rebuilt when a GID changed since it was built (GidGeneration).
  void IndexIfStale() const;
  void AddToIndex(CLuventoInstallation& installation) const;

  std::vector<std::unique_ptr<CLuventoInstallation>> installations_;
  ILuventoBoxHost* host_;
  mutable std::unordered_map<GUID, CLuventoInstallation*> byGid_;
  mutable std::unordered_map<GUID, DataPointRef> byDataPointGid_;
  mutable std::uint64_t indexedAt_ = ~std::uint64_t{0};
  mutable bool allConnected_ = false;
  mutable std::uint64_t allConnectedAt_ = ~std::uint64_t{0};  // LinkGeneration
};
