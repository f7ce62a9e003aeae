#pragma once
// What the organizer's document asks of its windows: message boxes, the two dialogs,
// the wait cursor and closing the organizer. The frame implements it; tests answer it.
#include <functional>
#include <string>

class CLuventoEditPrjMgrRenameTask;

class ILuventoEditPrjMgrUserInterface {
 public:
  enum class BoxKind { Error, YesNoQuestion };
  enum Answer : int { kOk = 1, kYes = 6, kNo = 7 };
  using CreateProjectFn =
      std::function<void(const std::string& name, const std::string& author, const std::string& description)>;

  virtual int ShowMessageBox(const std::string& text, BoxKind kind) = 0;
  // The new-project dialog. Its "Create" calls create with the three texts as typed while
  // the dialog is still up (refusals are shown over it), then the dialog closes. True
  // when "Create" was pressed.
  virtual bool RunNewProjectDialog(const CreateProjectFn& create) = 0;
  // The rename dialog over a started task; true when it closed with OK.
  virtual bool RunRenameDialog(CLuventoEditPrjMgrRenameTask& task) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // Opening a project ends the organizer.
  virtual void CloseOrganizer() = 0;

 protected:
  ~ILuventoEditPrjMgrUserInterface() = default;
};
