#pragma once
// What the program knows of each box comes from the wire: a connected box that has had no
// request for "ProbeInterval" is checked (the request the settings' Test sends), and the
// installations that share a box address share what was learnt of it, so that a dead box
// shows as dead on every installation within seconds, without a write. Runs on the
// program's tick, at most once a second; its cost is one pass over the installations.
#include <cstdint>
#include <unordered_map>

#include "model/LuventoInstallationMgr.h"
#include "platform/Clock.h"

class CLuventoBoxWatch {
 public:
  CLuventoBoxWatch(CLuventoInstallationMgr& installations, const IClock& clock)
      : installations_(&installations), clock_(&clock) {}

  void Run(std::uint32_t probeIntervalMs);
  void Clear() { seen_.clear(); }

 private:
  struct Seen {
    std::uint64_t completed = 0;  // the installation's completed requests when last looked at
    SteadyTime since = 0;         // when that number last changed (or the watch began)
  };

  CLuventoInstallationMgr* installations_;
  const IClock* clock_;
  std::unordered_map<GUID, Seen> seen_;
  SteadyTime nextPass_ = 0;
};
