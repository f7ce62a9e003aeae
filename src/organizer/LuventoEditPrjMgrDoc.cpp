/*
 * Holds the organizer's state and runs its commands: LoadProjects fills a GUID-keyed map of
 * project records from the component's root object, SelectProject stores the list's choice and
 * notifies observers, and IsCommandEnabled gates OnCommand by the selection, the open project and
 * the edit right. Each operation goes to the component or to the application model, shows refusals
 * through the user-interface object and, when the list changed, tells observers to read it again.
 * New, Rename and Delete do nothing without that object.
 */
#include "organizer/LuventoEditPrjMgrDoc.h"

#include "app/LuventoEditAppModel.h"
#include "organizer/LuventoEditPrjMgrCommands.h"
#include "organizer/LuventoEditPrjMgrMessages.h"
#include "organizer/LuventoEditPrjMgrRenameTask.h"
#include "organizer/LuventoEditPrjMgrUpdateInfo.h"
#include "organizer/LuventoEditPrjMgrUserInterface.h"
#include "platform/ClassRegistry.h"
#include "platform/StrPrintf.h"
#include "resources/StringTable.h"
#include "suite/IKelALuventoProjectProcess.h"
#include "suite/IKelALuventoProjects.h"
#include "suite/SuiteIds.h"

using namespace KELLUVENTOOBJECTS;

namespace {
// The component takes project names with the suffix of the editor's projects.
constexpr const char* kProjectSuffix = ".Luvento";
}  // namespace

CLuventoEditPrjMgrDoc::CLuventoEditPrjMgrDoc(CLuventoEditAppModel* app, ComPtr<IUnknown> root)
    : app_(app), root_(std::move(root)) {}

CLuventoEditPrjMgrDoc::~CLuventoEditPrjMgrDoc() { DeleteContents(); }

// The map is cleared first, so a failure before the loop leaves it empty; each step runs only
// while hr is still a success, and the first failure is returned.
HRESULT CLuventoEditPrjMgrDoc::LoadProjects() {
  DeleteContents();
  ComPtr<IKelALuventoProjects> projects;
  HRESULT hr = root_ ? root_.As(projects) : E_POINTER;
  ComPtr<IKelACollection> all;
  if (SUCCEEDED(hr)) hr = projects->GetProjects(all.Put());
  if (SUCCEEDED(hr) && !all) hr = E_POINTER;
  std::int32_t count = 0;
  if (SUCCEEDED(hr)) hr = all->get_Count(&count);
  if (FAILED(hr)) return hr;
  for (std::int32_t i = 0; i < count; ++i) {
    ComPtr<IKelALuventoProjectInfo> record;
    // An item that cannot be fetched, is null or gives no GUID is skipped without failing the
    // load; a GUID seen twice keeps the later record.
    if (FAILED(all->GetItem(i, IKelALuventoProjectInfo::IID, record.PutVoid())) || !record) continue;
    GUID gid;
    if (FAILED(record->GetId(&gid))) continue;
    projects_[gid] = std::move(record);
  }
  return S_OK;
}

ComPtr<IKelALuventoProjectInfo> CLuventoEditPrjMgrDoc::Lookup(const GUID& project) const {
  auto it = projects_.find(project);
  return it == projects_.end() ? nullptr : it->second;
}

std::string CLuventoEditPrjMgrDoc::DisplayName(IKelALuventoProjectInfo* record) {
  if (!record) return {};
  std::string name;
  record->GetName(&name);
  if (!name.empty()) return name;
  GUID gid;
  record->GetId(&gid);
  return gid.ToRegistryString();
}

// The info is created with one reference, which Release drops after UpdateAllObservers returns.
void CLuventoEditPrjMgrDoc::SelectProject(const GUID& project, IObserver* sender) {
  selected_ = project;
  auto* info = new CLuventoEditPrjMgrUpdateInfo(CLuventoEditPrjMgrUpdateInfo::kProjectSelected, project);
  UpdateAllObservers(sender, info);
  info->Release();
}

void CLuventoEditPrjMgrDoc::NotifyProjectListChanged() {
  auto* info = new CLuventoEditPrjMgrUpdateInfo(CLuventoEditPrjMgrUpdateInfo::kProjectListChanged);
  UpdateAllObservers(nullptr, info);
  info->Release();
}

GUID CLuventoEditPrjMgrDoc::GetOpenProject() const { return app_ ? app_->GetProjectId() : GUID_NULL; }

bool CLuventoEditPrjMgrDoc::MayEdit() const { return app_ && app_->GetMayEdit(); }

// Example: when the selected project is also the open one, Open, Rename and Delete are off and
// Close is on only with the edit right; with nothing selected only New is on.
bool CLuventoEditPrjMgrDoc::IsCommandEnabled(unsigned id) const {
  const bool selected = !selected_.IsNull();
  const bool isOpen = selected && selected_ == GetOpenProject();
  switch (id) {
    case ID_PRJMGR_NEW: return true;
    case ID_PRJMGR_OPEN: return selected && !isOpen;
    case ID_PRJMGR_RENAME:
    case ID_PRJMGR_DELETE: return selected && !isOpen && MayEdit();
    case ID_PRJMGR_CLOSE: return isOpen && MayEdit();
    default: return false;
  }
}

HRESULT CLuventoEditPrjMgrDoc::OnCommand(unsigned id) {
  // Keys and posted commands are held to the same rule as the menu.
  if (!IsCommandEnabled(id)) return S_FALSE;
  switch (id) {
    case ID_PRJMGR_NEW: {
      if (!ui_) return S_FALSE;
      // CreateProject's result is not passed back; the list is refreshed whenever the dialog
      // reports that Create was pressed.
      bool created = ui_->RunNewProjectDialog(
          [this](const std::string& name, const std::string& author, const std::string& description) {
            CreateProject(name, author, description);
          });
      if (created) NotifyProjectListChanged();
      return S_OK;
    }
    case ID_PRJMGR_OPEN: return OpenProject(selected_);
    case ID_PRJMGR_RENAME: return RenameProject(selected_) ? S_OK : S_FALSE;
    case ID_PRJMGR_CLOSE: CloseProject(); return S_OK;
    case ID_PRJMGR_DELETE: return DeleteProject(selected_);
    default: return S_FALSE;
  }
}

HRESULT CLuventoEditPrjMgrDoc::CreateProject(const std::string& name, const std::string& author,
                                             const std::string& description) {
  ComPtr<IKelALuventoProjectProcess> process;
  ComPtr<IKelALuventoProject> project;
  HRESULT hr = CoCreateInstance(suite::CLSID_KelLuventoProjectProcess, process);
  if (SUCCEEDED(hr) && !process) hr = E_NOINTERFACE;
  // The window handle is only the component's owner for its own dialogs; it has none.
  if (SUCCEEDED(hr)) hr = process->CreateProject(root_.Get(), name + kProjectSuffix, author, description, 0, project.Put());
  // Refusals quote the name as typed, e.g. Hall rather than the Hall.Luvento the component was
  // given; without a user interface only the code is returned.
  if (FAILED(hr) && ui_)
    ui_->ShowMessageBox(CLuventoEditPrjMgrMessages::CreateFailed(hr, name),
                        ILuventoEditPrjMgrUserInterface::BoxKind::Error);
  return hr;
}

// The wait cursor is cleared and the organizer is closed whatever the outcome; E_POINTER when
// there is no application model.
HRESULT CLuventoEditPrjMgrDoc::OpenProject(const GUID& project) {
  if (ui_) ui_->SetWaitCursor(true);
  HRESULT hr = app_ ? app_->OpenProject(project) : E_POINTER;
  if (ui_) {
    ui_->SetWaitCursor(false);
    ui_->CloseOrganizer();
  }
  return hr;
}

void CLuventoEditPrjMgrDoc::CloseProject() {
  if (app_) app_->CloseProject();
}

HRESULT CLuventoEditPrjMgrDoc::DeleteProject(const GUID& project) {
  const std::string name = DisplayName(Lookup(project).Get());
  // Without a user interface nothing is deleted; any answer other than Yes returns S_FALSE.
  if (!ui_ || ui_->ShowMessageBox(StrPrintfV(LoadResourceString(IDS_PRJMGR_DELETE_QUESTION).c_str(), name.c_str()),
                                  ILuventoEditPrjMgrUserInterface::BoxKind::YesNoQuestion) !=
                  ILuventoEditPrjMgrUserInterface::kYes)
    return S_FALSE;
  ComPtr<IKelALuventoProjects> projects;
  if (!root_ || FAILED(root_.As(projects))) return S_FALSE;
  ComPtr<IKelALuventoProject> object;
  ComPtr<IKelALuventoProjectInfo> record;
  HRESULT hr = projects->GetProject(project, object.Put());
  if (SUCCEEDED(hr) && object) hr = object->GetProjectInfo(record.Put());
  // Deletion is attempted only if fetching the project, and its record when one came back, did not
  // fail; otherwise that code goes to DeleteFailed.
  if (SUCCEEDED(hr)) hr = projects->DeleteProject(project, 0);
  if (SUCCEEDED(hr)) {
    NotifyProjectListChanged();
    return S_OK;
  }
  std::string text = CLuventoEditPrjMgrMessages::DeleteFailed(hr, name);
  // ui_ is non-null here because it was checked before the question; codes that DeleteFailed does
  // not word are returned without a box.
  if (!text.empty()) ui_->ShowMessageBox(text, ILuventoEditPrjMgrUserInterface::BoxKind::Error);
  return hr;
}

bool CLuventoEditPrjMgrDoc::RenameProject(const GUID& project) {
  if (!ui_) return false;
  // Started before the dialog runs, so the dialog opens with the current name or with the reason
  // none could be fetched.
  CLuventoEditPrjMgrRenameTask task(root_, project);
  task.Start();
  if (!ui_->RunRenameDialog(task)) return false;
  NotifyProjectListChanged();
  return true;
}
