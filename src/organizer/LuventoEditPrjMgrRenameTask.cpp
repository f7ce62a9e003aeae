/*
 * Start fetches the project's record through the root object and loads its name, leaving either a
 * record, which enables OK, or a status text with the name field disabled; Commit writes a new
 * name through that record.
 */
#include "organizer/LuventoEditPrjMgrRenameTask.h"

#include "organizer/LuventoEditPrjMgrMessages.h"
#include "suite/IKelALuventoProject.h"
#include "suite/IKelALuventoProjects.h"

using namespace KELLUVENTOOBJECTS;

CLuventoEditPrjMgrRenameTask::CLuventoEditPrjMgrRenameTask(ComPtr<IUnknown> root, const GUID& project)
    : root_(std::move(root)), project_(project) {}

void CLuventoEditPrjMgrRenameTask::Start() {
  record_.Reset();
  ComPtr<IKelALuventoProjects> projects;
  ComPtr<IKelALuventoProject> project;
  HRESULT hr = root_ ? root_.As(projects) : E_POINTER;
  if (SUCCEEDED(hr)) hr = projects->GetProject(project_, project.Put());
  if (FAILED(hr) || !project) {
    // A success with no project object is passed on as E_FAIL, which ProjectUnavailable words as
    // the general error.
    status_ = CLuventoEditPrjMgrMessages::ProjectUnavailable(FAILED(hr) ? hr : E_FAIL);
    nameEnabled_ = false;
    return;
  }
  ComPtr<IKelALuventoProjectInfo> record;
  // If the record cannot be had, the name and status stay empty and OK stays off while the name
  // field remains enabled.
  if (FAILED(project->GetProjectInfo(record.Put())) || !record) return;
  record->GetName(&name_);
  record_ = std::move(record);
}

bool CLuventoEditPrjMgrRenameTask::Commit(const std::string& name) {
  if (!record_) return false;
  HRESULT hr = record_->SetName(name);
  if (SUCCEEDED(hr)) {
    name_ = name;
    status_.clear();
    return true;
  }
  status_ = CLuventoEditPrjMgrMessages::RenameFailed(hr, name);
  return false;
}
