/*
 * The editor data object of one project. Its key is fixed, its folder comes from the store, its
 * item is a fresh info object read from the store, and commits go back through the store.
 */
#include "suite/KelLuventoProjectData.h"

#include "suite/KelLuventoProjectInfo.h"
#include "suite/SuiteIds.h"

using namespace KELLUVENTOOBJECTS;

HRESULT CKelLuventoProjectData::GetKey(GUID* out) {
  if (!out) return E_POINTER;
  *out = suite::KEY_LuventoEditor;
  return S_OK;
}

HRESULT CKelLuventoProjectData::GetFolder(std::string* out) {
  if (!out) return E_POINTER;
  *out = context_->Store().FolderOf(project_).string();
  return S_OK;
}

HRESULT CKelLuventoProjectData::GetItem(IKelALuventoDataItem** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  KelLuventoProjectRecord r;
  HRESULT hr = context_->Store().Read(project_, &r);
  if (FAILED(hr)) return hr;
  *out = MakeCom<CKelLuventoProjectInfo>(context_, std::move(r)).Detach();
  return S_OK;
}

HRESULT CKelLuventoProjectData::CommitProjectInfo(IKelALuventoProjectInfo* record) {
  if (!record) return E_POINTER;
  KelLuventoProjectRecord r;
  HRESULT hr;
  // The first failing getter stops the chain, and its result is returned. Name and creation time
  // are not read, because the store's Commit does not take them.
  if (FAILED(hr = record->GetId(&r.gid)) || FAILED(hr = record->GetAuthor(&r.author)) ||
      FAILED(hr = record->GetDescription(&r.description)) || FAILED(hr = record->GetLastModified(&r.modified)))
    return hr;
  if (r.gid != project_) return E_INVALIDARG;  // another project's record
  return context_->Store().Commit(r);
}
