#pragma once
// The organizer's surroundings for tests: the main document with "Office" open on the
// embedded suite, the organizer's document over the suite's root object, recorded
// notifications, and a project held by another holder.
#include <fstream>
#include <vector>

#include "DocRig.h"
#include "organizer/LuventoEditPrjMgrDoc.h"
#include "organizer/LuventoEditPrjMgrUpdateInfo.h"
#include "suite/IKelALuventoProjectLock.h"

namespace testing_support {

// Keeps the kinds and GUIDs of the organizer's notifications.
class PrjMgrObserver : public CMvcObserver {
 public:
  void OnUpdate(ISubject*, IMessage* message) override {
    if (const auto* info = CLuventoEditPrjMgrUpdateInfo::From(message)) heard.push_back({info->GetKind(), info->GetProject()});
  }
  struct Heard {
    std::uint32_t kind;
    GUID project;
  };
  std::vector<std::uint32_t> Kinds() const {
    std::vector<std::uint32_t> out;
    for (const auto& h : heard) out.push_back(h.kind);
    return out;
  }
  std::vector<Heard> heard;
};

class PrjMgrRig {
 public:
  PrjMgrRig() {
    opened = main.Open();
    main.suite.app.RecomputeMayEdit();
  }

  GUID Office() const { return main.project; }
  GUID Create(const std::string& name) { return main.suite.CreateProject(name); }

  // A project whose record has an empty name, which the store itself never makes.
  GUID WriteUnnamedProject() {
    GUID gid = CoCreateGuid();
    main.suite.data.Write("Projects/" + gid.ToString36() + "/project.xml",
                          "<project gid=\"" + gid.ToString36() +
                              "\" name=\"\" author=\"\" description=\"\" created=\"0\" modified=\"0\"/>\n");
    return gid;
  }

  // A lock on the project by another holder, as another program would take it.
  ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectLock> LockElsewhere(const GUID& project) {
    using namespace KELLUVENTOOBJECTS;
    ComPtr<IKelALuventoProjects> root;
    ComPtr<IKelALuventoProject> object;
    ComPtr<IKelALuventoProjectLock> lock;
    CoCreateInstance(suite::CLSID_KelLuventoProjects, root);
    if (FAILED(root->GetProject(project, object.Put()))) return nullptr;
    object->GetLock(CoCreateGuid(), IKelALuventoProjectLock::IID, lock.PutVoid());
    if (!lock || FAILED(lock->Lock(0))) return nullptr;
    return lock;
  }

  void TakeEditRight() {
    main.suite.app.GetStationUser()->GetLoginPort().Logout();
    main.suite.app.RecomputeMayEdit();
  }

  DocRig main;
  HRESULT opened = E_FAIL;
};

}  // namespace testing_support
