#pragma once
#include "platform/FileLock.h"
#include "suite/IKelALuventoProjectLock.h"
#include "suite/KelSuiteContext.h"

// Holds a project for one station instance: an advisory lock on the project's ".lock"
// file that also names the holder. Refused while any other holder has it, in this
// process or another; gone with the holder's process.
class CKelLuventoProjectLock final : public ComObject<KELLUVENTOOBJECTS::IKelALuventoProjectLock> {
 public:
  CKelLuventoProjectLock(SuiteContextPtr context, const GUID& project, const GUID& stationInstance)
      : context_(std::move(context)), project_(project), station_(stationInstance) {}

  HRESULT Lock(std::intptr_t mainWindow) override;
  HRESULT Unlock() override;

 private:
  SuiteContextPtr context_;
  GUID project_;
  GUID station_;
  CFileLock lock_;
};
