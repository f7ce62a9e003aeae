/*
 * Serves the project-information component's root calls through the project store of the shared
 * suite context. Listing wraps each readable record in an info object inside a collection. Opening
 * a project first reads its record, so a missing project fails before any object is made.
 */
#include "suite/KelLuventoProjects.h"

#include "suite/KelACollection.h"
#include "suite/KelLuventoProject.h"
#include "suite/KelLuventoProjectInfo.h"
#include "suite/SuiteIds.h"

using namespace KELLUVENTOOBJECTS;

HRESULT CKelLuventoProjects::GetProjects(IKelACollection** out) {
  if (!out) return E_POINTER;
  std::vector<ComPtr<IUnknown>> items;
  for (auto& r : context_->Store().List()) {
    // The same context goes into every info object, so they all work on one store.
    auto record = MakeCom<CKelLuventoProjectInfo>(context_, std::move(r));
    items.emplace_back(static_cast<IKelALuventoProjectInfo*>(record.Get()));
  }
  *out = MakeCom<CKelACollection>(std::move(items)).Detach();
  return S_OK;
}

HRESULT CKelLuventoProjects::GetKey(GUID* out) {
  if (!out) return E_POINTER;
  *out = suite::KEY_LuventoEditor;
  return S_OK;
}

HRESULT CKelLuventoProjects::GetProject(const GUID& project, IKelALuventoProject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  KelLuventoProjectRecord r;
  // The record is read only to learn that the project exists; its error is returned as is.
  HRESULT hr = context_->Store().Read(project, &r);
  if (FAILED(hr)) return hr;
  *out = MakeCom<CKelLuventoProject>(context_, project).Detach();
  return S_OK;
}

// The owner window is not used; deletion is left wholly to the store.
HRESULT CKelLuventoProjects::DeleteProject(const GUID& project, std::intptr_t) {
  return context_->Store().Delete(project);
}
