/*
 * Owns the installations in insertion order and answers lookups by installation GID or data point
 * GID from two hash indexes. The indexes are rebuilt lazily whenever GidGeneration differs from
 * the stamp they were built at. AreAllConnected is cached the same way against LinkGeneration.
 * Additions, removals and connection changes note a link change.
 */
#include "model/LuventoInstallationMgr.h"

#include <algorithm>
#include <new>

// When the index is current, the new installation is indexed at once and the stamp kept; otherwise
// the next lookup rebuilds. Out of memory gives null.
CLuventoInstallation* CLuventoInstallationMgr::AddNew() {
  try {
    installations_.push_back(std::make_unique<CLuventoInstallation>(*host_));
    NoteLinkChanged();
    if (indexedAt_ == GidGeneration()) AddToIndex(*installations_.back());
  } catch (const std::bad_alloc&) {
    if (installations_.size() > byGid_.size()) indexedAt_ = ~std::uint64_t{0};  // not indexed: rebuild
    return nullptr;
  }
  return installations_.back().get();
}

// emplace keeps an existing entry, so for a duplicate GID the installation indexed first wins.
void CLuventoInstallationMgr::AddToIndex(CLuventoInstallation& installation) const {
  byGid_.emplace(installation.GetGid(), &installation);
  for (int i = 0; i < installation.GetDataPointCount(); ++i) {
    CLuventoDataPoint* point = installation.GetDataPointAt(i);
    byDataPointGid_.emplace(point->GetGid(), DataPointRef{&installation, point});
  }
}

// Rebuilds both maps from scratch, reserving twelve data point entries per installation, then
// stamps them with the current generation.
void CLuventoInstallationMgr::IndexIfStale() const {
  const std::uint64_t now = GidGeneration();
  if (indexedAt_ == now) return;
  byGid_.clear();
  byDataPointGid_.clear();
  byGid_.reserve(installations_.size());
  byDataPointGid_.reserve(installations_.size() * CLuventoInstallation::kDataPointCount);
  for (const auto& inst : installations_) AddToIndex(*inst);
  indexedAt_ = now;
}

CLuventoInstallation* CLuventoInstallationMgr::Find(const GUID& gid) const {
  IndexIfStale();
  auto it = byGid_.find(gid);
  return it == byGid_.end() ? nullptr : it->second;
}

CLuventoInstallationMgr::DataPointRef CLuventoInstallationMgr::FindDataPoint(const GUID& gid) const {
  IndexIfStale();
  auto it = byDataPointGid_.find(gid);
  return it == byDataPointGid_.end() ? DataPointRef{} : it->second;
}

// Removes the first installation with the GID only.
bool CLuventoInstallationMgr::Remove(const GUID& gid) {
  for (auto it = installations_.begin(); it != installations_.end(); ++it) {
    if ((*it)->GetGid() == gid) {
      installations_.erase(it);
      NoteLinkChanged();
      indexedAt_ = ~std::uint64_t{0};  // a GID it shared with another may now be the other's
      return true;
    }
  }
  return false;
}

// An empty index is correct for an empty list, so it is stamped as current.
void CLuventoInstallationMgr::RemoveAll() {
  installations_.clear();
  NoteLinkChanged();
  byGid_.clear();
  byDataPointGid_.clear();
  indexedAt_ = GidGeneration();
}

// An empty list reports false. Connect is written first in the && so every installation is tried
// even after a failure.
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

// Empty list gives false.
bool CLuventoInstallationMgr::AreAllConnected() const {
  // Asked on every tick: worked out again only when a connection came or went.
  const std::uint64_t now = LinkGeneration();
  if (allConnectedAt_ == now) return allConnected_;
  allConnected_ = !installations_.empty() && std::all_of(installations_.begin(), installations_.end(),
                                                         [](const auto& i) { return i->IsConnected(); });
  allConnectedAt_ = now;
  return allConnected_;
}

// Positions outside 0..count-1 give null.
CLuventoInstallation* CLuventoInstallationMgr::GetAt(int position) const {
  return position >= 0 && position < GetCount() ? installations_[static_cast<std::size_t>(position)].get() : nullptr;
}
