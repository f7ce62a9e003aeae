#pragma once
// The project organizer's document: every project of the project-information component
// by GUID, the project selected in the organizer's list, the rules of the organizer's
// commands and the operations on projects. Opening and closing go through the
// application model, which holds the main document. The organizer's windows observe it.
#include <string>
#include <unordered_map>

#include "app/MvcModel.h"
#include "model/LuventoEditProjectModel.h"
#include "suite/IKelALuventoProjectInfo.h"

class CLuventoEditAppModel;
class ILuventoEditPrjMgrUserInterface;

class CLuventoEditPrjMgrDoc : public CMvcModel, public ILuventoEditProjectOwner {
 public:
  using ProjectMap = std::unordered_map<GUID, ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectInfo>>;

  // app: open project, edit right, opening and closing (may be null in tests that need
  // none of them); root: the component's root object.
  CLuventoEditPrjMgrDoc(CLuventoEditAppModel* app, ComPtr<IUnknown> root);
  ~CLuventoEditPrjMgrDoc() override;

  void SetUserInterface(ILuventoEditPrjMgrUserInterface* ui) { ui_ = ui; }
  ComPtr<IUnknown> GetRootObject() const override { return root_; }

  // --- The project map -----------------------------------------------------------------
  // Reads every project's record afresh. A failure of the root object or of the
  // collection ends the load with its code; what was read so far stays.
  HRESULT LoadProjects();
  // Releases every record.
  void DeleteContents() { projects_.clear(); }
  const ProjectMap& GetProjects() const { return projects_; }
  ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectInfo> Lookup(const GUID& project) const;
  // The record's name, or its GUID in braces when the name is empty.
  static std::string DisplayName(KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record);

  // --- Selection and the two facts of the application ----------------------------------
  // Tells every observer but the sender (the list) of the selected project.
  void SelectProject(const GUID& project, IObserver* sender = nullptr);
  const GUID& GetSelectedProject() const { return selected_; }
  GUID GetOpenProject() const;
  bool MayEdit() const;

  // --- Commands ------------------------------------------------------------------------
  bool IsCommandEnabled(unsigned id) const;
  // S_FALSE when the command is not the document's or not enabled now.
  HRESULT OnCommand(unsigned id);

  // --- Operations (each command's work, on the given project) ---------------------------
  // The name as typed; ".Luvento" is added for the component. Refusals are shown.
  HRESULT CreateProject(const std::string& name, const std::string& author, const std::string& description);
  // Through the application model; the organizer closes afterwards.
  HRESULT OpenProject(const GUID& project);
  void CloseProject();
  // Asks first; S_FALSE when the user said No.
  HRESULT DeleteProject(const GUID& project);
  // Runs the rename dialog; true when the project got its new name.
  bool RenameProject(const GUID& project);
  // A project was created, renamed or deleted: the windows read the list again.
  void NotifyProjectListChanged();

 private:
  CLuventoEditAppModel* app_;
  ComPtr<IUnknown> root_;
  ILuventoEditPrjMgrUserInterface* ui_ = nullptr;
  ProjectMap projects_;
  GUID selected_;
};
