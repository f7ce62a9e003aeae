#include "suite/KelLuventoProjectProcess.h"

#include "suite/KelLuventoProject.h"
#include "suite/KelLuventoProjectName.h"
#include "suite/KelLuventoProjects.h"

using namespace KELLUVENTOOBJECTS;

HRESULT CKelLuventoProjectProcess::CreateProject(IUnknown* root, const std::string& name, const std::string& author,
                                                 const std::string& description, std::intptr_t,
                                                 IKelALuventoProject** out) {
  if (!root || !out) return E_POINTER;
  *out = nullptr;
  ComPtr<IKelALuventoProjects> projects;
  HRESULT hr = root->QueryInterface(IKelALuventoProjects::IID, projects.PutVoid());
  if (FAILED(hr)) return hr;
  // Only this component's root objects know where the store is.
  auto* own = dynamic_cast<CKelLuventoProjects*>(projects.Get());
  if (!own) return E_INVALIDARG;
  // The store keeps the bare name; the organizer passes it with ".Luvento".
  KelLuventoProjectRecord r;
  hr = own->Context().Store().Create(CKelLuventoProjectName::StripSuffix(name), author, description, &r);
  if (FAILED(hr)) return hr;
  *out = MakeCom<CKelLuventoProject>(own->ContextPtr(), r.gid).Detach();
  return S_OK;
}
