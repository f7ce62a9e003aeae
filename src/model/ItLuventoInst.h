#pragma once
// Forward walk over the installations of a manager. Adding or removing installations
// invalidates it; it must not outlive the manager.
#include "model/LuventoInstallationMgr.h"

class CItLuventoInst {
 public:
  explicit CItLuventoInst(const CLuventoInstallationMgr& mgr) : mgr_(&mgr) {}
  virtual ~CItLuventoInst() = default;

  CLuventoInstallation* Current() const { return mgr_->GetAt(position_); }
  CLuventoInstallation* Next() {
    if (position_ < mgr_->GetCount()) ++position_;
    return Current();
  }

 private:
  const CLuventoInstallationMgr* mgr_;
  int position_ = 0;
};
