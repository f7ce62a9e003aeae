#include "suite/KelLuventoProjectLock.h"

#include <unistd.h>

#include <cerrno>

#include "suite/SuiteIds.h"

HRESULT CKelLuventoProjectLock::Lock(std::intptr_t) {
  if (lock_.Held()) return S_OK;
  // Under the store lock, so that a deletion cannot slip between the check and the lock.
  CFileLock store = context_->Store().LockStore();
  KelLuventoProjectRecord r;
  if (FAILED(context_->Store().Read(project_, &r))) return suite::KELA_E_NO_PROJECT;
  switch (lock_.Acquire(context_->Store().LockFileOf(project_), true, false)) {
    case CFileLock::Result::Locked: break;
    case CFileLock::Result::Busy: return suite::KELA_E_PROJECT_IN_USE;
    case CFileLock::Result::Missing: return suite::KELA_E_NO_PROJECT;
    case CFileLock::Result::Failed:
      return HResultFromErrno(errno);  // e.g. a folder that cannot be written
  }
  lock_.Write(station_.ToString36() + " " + std::to_string(::getpid()) + "\n");
  return S_OK;
}

HRESULT CKelLuventoProjectLock::Unlock() {
  if (!lock_.Held()) return S_FALSE;
  lock_.Release();
  return S_OK;
}
