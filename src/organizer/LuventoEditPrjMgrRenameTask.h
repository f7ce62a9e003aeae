#pragma once
// The work behind the rename dialog: fetches the project's record when the dialog opens
// and hands the edited name to the component on OK. The dialog only shows the fields.
#include <string>

#include "platform/Unknown.h"
#include "suite/IKelALuventoProjectInfo.h"

class CLuventoEditPrjMgrRenameTask {
 public:
  static constexpr int kMaxNameChars = 30;

  // root: the component's root object (may be null); project: the project to rename.
  CLuventoEditPrjMgrRenameTask(ComPtr<IUnknown> root, const GUID& project);

  // On opening: the current name, or the reason why there is none.
  void Start();
  // On OK: true when the component took the name. On a refusal the name falls back to
  // the old one and the status line says why.
  bool Commit(const std::string& name);

  const std::string& GetName() const { return name_; }
  const std::string& GetStatus() const { return status_; }
  bool IsNameEnabled() const { return nameEnabled_; }
  bool IsOkEnabled() const { return record_ != nullptr; }

 private:
  ComPtr<IUnknown> root_;
  GUID project_;
  ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjectInfo> record_;
  std::string name_;
  std::string status_;
  bool nameEnabled_ = true;
};
