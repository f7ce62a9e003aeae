#pragma once
// The editor's handle on the one open project: binds the project's GUID to the
// project-information component's objects and takes the folder and display name from them.
#include <string>

#include "platform/Unknown.h"
#include "suite/IKelALuventoDataItem.h"
#include "suite/IKelALuventoProject.h"
#include "suite/IKelALuventoProjectData.h"
#include "suite/IKelALuventoProjectInfo.h"
#include "suite/IKelALuventoProjectSource.h"

// What the project model needs of its owner (the project list document, or the
// application when it opens a project directly): the component's root object.
class ILuventoEditProjectOwner {
 public:
  // The root object, or nothing when the component is not available.
  virtual ComPtr<IUnknown> GetRootObject() const = 0;

 protected:
  ~ILuventoEditProjectOwner() = default;
};

// An owner that is nothing but a root object.
class CLuventoEditProjectRootOwner final : public ILuventoEditProjectOwner {
 public:
  explicit CLuventoEditProjectRootOwner(ComPtr<IUnknown> root) : root_(std::move(root)) {}
  ComPtr<IUnknown> GetRootObject() const override { return root_; }

 private:
  ComPtr<IUnknown> root_;
};

class CLuventoEditProjectModel {
 public:
  static constexpr const char* kProjectFileName = "KelLuventoData.xml";

  CLuventoEditProjectModel() = default;
  virtual ~CLuventoEditProjectModel();
  CLuventoEditProjectModel(const CLuventoEditProjectModel&) = delete;
  CLuventoEditProjectModel& operator=(const CLuventoEditProjectModel&) = delete;

  // 0; E_UNEXPECTED for a null owner or an owner without the component; 0x8004A066 when
  // the project, its data or its item is missing; or the component's code.
  HRESULT Open(const GUID& project, const ILuventoEditProjectOwner* owner);
  std::string GetFolder() const { return folder_; }
  // folder + "/" + "KelLuventoData.xml"; empty while unbound.
  std::string GetProjectFile() const;
  GUID GetGid() const { return projectGid_; }
  const std::string& GetDisplayName() const { return displayName_; }
  // A record the caller releases; E_POINTER for a null argument.
  HRESULT GetProjectInfo(KELLUVENTOOBJECTS::IKelALuventoProjectInfo** out) const;
  HRESULT CommitProjectInfo(KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record) const;

  // For the project lock and sending (the project object) and for advising the document's
  // listener and reporting the connection state (the project's packet source).
  const ComPtr<KELLUVENTOOBJECTS::IKelALuventoProject>& GetProjectObject() const { return projectObject_; }
  const ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectSource>& GetProjectExtension() const {
    return projectExtension_;
  }

 private:
  HRESULT Bind(const GUID& project);
  HRESULT GetKey(GUID* key) const;
  HRESULT GetDataObject(const GUID& key, ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectData>& out) const;

  const ILuventoEditProjectOwner* owner_ = nullptr;
  ComPtr<KELLUVENTOOBJECTS::IKelALuventoProject> projectObject_;
  ComPtr<KELLUVENTOOBJECTS::IKelALuventoDataItem> dataItem_;
  ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectSource> projectExtension_;
  GUID projectGid_;
  std::string folder_;
  std::string displayName_;
};
