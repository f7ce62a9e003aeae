/*
 * Ties an editor model to one project of the suite's project collection. Open stores the owner and
 * runs Bind, which walks from the root object to the collection, the key, the project object, its
 * data object and item. Bind keeps the display name, the project folder and the gid.
 * GetProjectInfo and CommitProjectInfo repeat the key and data lookup on every call, and they need
 * Open's project object. Guarded turns ComError and bad_alloc into HRESULTs, so neither escapes as
 * an exception.
 */
#include "model/LuventoEditProjectModel.h"

#include <filesystem>
#include <new>

#include "platform/ComError.h"
#include "suite/IKelALuventoProjectData.h"
#include "suite/IKelALuventoProjects.h"
#include "suite/SuiteIds.h"

using namespace KELLUVENTOOBJECTS;

namespace {
// The component's errors end the operation with their code, whatever form they take.
template <class F>
HRESULT Guarded(F&& f) {
  // Any other exception type passes through uncaught.
  try {
    return f();
  } catch (const ComError& e) {
    return e.Error();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
}  // namespace

CLuventoEditProjectModel::~CLuventoEditProjectModel() {
  // Releases the project object, the data item and the extension, in that order.
  projectObject_.Reset();
  dataItem_.Reset();
  projectExtension_.Reset();
}

HRESULT CLuventoEditProjectModel::GetKey(GUID* key) const {
  // A missing owner or root object gives E_UNEXPECTED, as does a root without the collection
  // interface.
  ComPtr<IUnknown> root = owner_ ? owner_->GetRootObject() : nullptr;
  if (!root) return E_UNEXPECTED;
  ComPtr<IKelALuventoProjects> projects;
  if (FAILED(root.As(projects))) return E_UNEXPECTED;
  return projects->GetKey(key);
}

HRESULT CLuventoEditProjectModel::GetDataObject(const GUID& key, ComPtr<IKelALuventoProjectData>& out) const {
  // Without a bound project object, for example before Open, every lookup fails with this code.
  if (!projectObject_) return suite::KELA_E_NO_PROJECT;
  HRESULT hr = projectObject_->GetDataObject(key, IKelALuventoProjectData::IID, out.PutVoid());
  if (FAILED(hr)) return hr;
  // Success with a null object is treated as no project.
  return out ? S_OK : suite::KELA_E_NO_PROJECT;
}

HRESULT CLuventoEditProjectModel::Open(const GUID& project, const ILuventoEditProjectOwner* owner) {
  // Stored before the check, so a null owner also replaces an earlier one.
  owner_ = owner;
  if (!owner_) return E_UNEXPECTED;
  return Guarded([&] { return Bind(project); });
}

// Stopping early is a failure: a model without its project object, data or item must
// never be attached, or the document would write outside any project folder.
HRESULT CLuventoEditProjectModel::Bind(const GUID& project) {
  ComPtr<IUnknown> root = owner_->GetRootObject();
  ComPtr<IKelALuventoProjects> collection;
  if (!root || FAILED(root.As(collection))) return E_UNEXPECTED;
  GUID key;
  HRESULT hr = collection->GetKey(&key);
  if (FAILED(hr)) return hr;
  // GetProject fills projectObject_ directly, so it is set even if a later step fails.
  if (FAILED(hr = collection->GetProject(project, projectObject_.Put()))) return hr;
  if (!projectObject_) return suite::KELA_E_NO_PROJECT;
  ComPtr<IKelALuventoProjectData> data;
  if (FAILED(hr = GetDataObject(key, data))) return hr;
  if (FAILED(hr = data->GetItem(dataItem_.Put()))) return hr;
  if (!dataItem_) return suite::KELA_E_NO_PROJECT;
  std::string name;
  if (FAILED(hr = dataItem_->GetItemName(&name))) return hr;
  // An empty item name falls back to the project gid's registry string.
  displayName_ = name.empty() ? project.ToRegistryString() : name;
  if (FAILED(hr = projectObject_.As(projectExtension_))) return hr;
  std::string folder;
  if (FAILED(hr = data->GetFolder(&folder))) return hr;
  // The folder and gid are set only after every earlier step succeeded.
  folder_ = folder;
  projectGid_ = project;
  return S_OK;
}

std::string CLuventoEditProjectModel::GetProjectFile() const {
  // Without a folder the result is empty, never a bare file name relative to the working
  // directory.
  if (folder_.empty()) return {};
  return (std::filesystem::path(folder_) / kProjectFileName).string();
}

HRESULT CLuventoEditProjectModel::GetProjectInfo(IKelALuventoProjectInfo** out) const {
  // Set to null first, so every failure leaves the caller with null.
  if (!out) return E_POINTER;
  *out = nullptr;
  return Guarded([&] {
    GUID key;
    HRESULT hr = GetKey(&key);
    if (FAILED(hr)) return hr;
    ComPtr<IKelALuventoProjectData> data;
    if (FAILED(hr = GetDataObject(key, data))) return hr;
    ComPtr<IKelALuventoDataItem> item;
    if (FAILED(hr = data->GetItem(item.Put()))) return hr;
    if (!item) return suite::KELA_E_NO_PROJECT;
    // The item itself is asked for the project-information interface.
    return item->QueryInterface(IKelALuventoProjectInfo::IID, reinterpret_cast<void**>(out));
  });
}

HRESULT CLuventoEditProjectModel::CommitProjectInfo(IKelALuventoProjectInfo* record) const {
  if (!record) return E_POINTER;
  return Guarded([&] {
    GUID key;
    HRESULT hr = GetKey(&key);
    if (FAILED(hr)) return hr;
    ComPtr<IKelALuventoProjectData> data;
    if (FAILED(hr = GetDataObject(key, data))) return hr;
    // The record goes to the data object found for the collection's current key.
    return data->CommitProjectInfo(record);
  });
}
