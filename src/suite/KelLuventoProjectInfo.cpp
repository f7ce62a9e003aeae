/*
 * Holds a copy of one project record under a mutex. Getters and most setters go through GetLocked
 * or PutLocked on that copy, while the folder, component class and item key are derived or fixed
 * values.
 */
#include "suite/KelLuventoProjectInfo.h"

#include "suite/PropertyAccess.h"
#include "suite/SuiteIds.h"

CKelLuventoProjectInfo::CKelLuventoProjectInfo(SuiteContextPtr context, KelLuventoProjectRecord record)
    : context_(std::move(context)), record_(std::move(record)) {}

// Returns a copy taken under the lock, so callers can use the record without holding mutex_.
KelLuventoProjectRecord CKelLuventoProjectInfo::Record() {
  std::lock_guard lock(mutex_);
  return record_;
}

HRESULT CKelLuventoProjectInfo::GetId(GUID* out) { return GetLocked(mutex_, record_.gid, out); }
HRESULT CKelLuventoProjectInfo::GetName(std::string* out) { return GetLocked(mutex_, record_.name, out); }
HRESULT CKelLuventoProjectInfo::GetDescription(std::string* out) { return GetLocked(mutex_, record_.description, out); }
HRESULT CKelLuventoProjectInfo::GetAuthor(std::string* out) { return GetLocked(mutex_, record_.author, out); }
HRESULT CKelLuventoProjectInfo::GetCreated(FileTime* out) { return GetLocked(mutex_, record_.created, out); }
HRESULT CKelLuventoProjectInfo::GetLastModified(FileTime* out) { return GetLocked(mutex_, record_.modified, out); }
HRESULT CKelLuventoProjectInfo::SetDescription(const std::string& t) { return PutLocked(mutex_, record_.description, t); }
HRESULT CKelLuventoProjectInfo::SetAuthor(const std::string& t) { return PutLocked(mutex_, record_.author, t); }
HRESULT CKelLuventoProjectInfo::SetLastModified(FileTime t) { return PutLocked(mutex_, record_.modified, t); }

HRESULT CKelLuventoProjectInfo::SetName(const std::string& name) {
  // The store rename runs without mutex_ held, and the local name changes only on success. A
  // refused name, for example one already in use, leaves this object as it was.
  HRESULT hr = context_->Store().Rename(Record().gid, name);
  if (SUCCEEDED(hr)) PutLocked(mutex_, record_.name, name);
  return hr;
}

HRESULT CKelLuventoProjectInfo::GetFolder(std::string* out) {
  if (!out) return E_POINTER;
  *out = context_->Store().FolderOf(Record().gid).string();
  return S_OK;
}

HRESULT CKelLuventoProjectInfo::GetComponentClassId(GUID* out) {
  if (!out) return E_POINTER;
  *out = suite::CLSID_KelLuventoComponent;
  return S_OK;
}

HRESULT CKelLuventoProjectInfo::GetItemKey(GUID* out) {
  if (!out) return E_POINTER;
  *out = suite::KEY_LuventoEditor;
  return S_OK;
}
