#pragma once
// Which object handles each command of the main window, and the one way a command runs:
// only while its rule holds now, and a handler's failure never silent: one failure, one
// red line. A handler that told its failure in a red System line of its own (a save that
// names the file and the reason) has said it; for one that said nothing, the failure rule
// (LuventoCommandFailure.h) tells it. Menus, tool bars, keys and posted commands all come
// here.
#include <functional>
#include <map>

#include "platform/HResult.h"

class CLuventoMessageOutput;

// Something that handles commands: the document, the window's own commands, a pane.
class ILuventoCommandTarget {
 public:
  virtual ~ILuventoCommandTarget() = default;
  // Whether the command's rule holds now.
  virtual bool IsCommandEnabled(unsigned id) const = 0;
  // Runs the command; called only while it is enabled.
  virtual HRESULT OnCommand(unsigned id) = 0;
};

// A target made of two functions, for commands whose state lives in a window's actions.
class CLuventoCommandFunctions final : public ILuventoCommandTarget {
 public:
  using Enabled = std::function<bool(unsigned id)>;
  using Run = std::function<HRESULT(unsigned id)>;
  CLuventoCommandFunctions(Enabled enabled, Run run) : enabled_(std::move(enabled)), run_(std::move(run)) {}
  bool IsCommandEnabled(unsigned id) const override { return enabled_(id); }
  HRESULT OnCommand(unsigned id) override { return run_(id); }

 private:
  Enabled enabled_;
  Run run_;
};

class CLuventoCommandRouter {
 public:
  // failures: the program's messages, where a failing command's red System line goes and
  // where its handler's own lines went; without it, the failure goes into the trace.
  explicit CLuventoCommandRouter(CLuventoMessageOutput* failures = nullptr) : failures_(failures) {}

  // The target handles the command from now on (it must outlive the router).
  void Route(unsigned id, ILuventoCommandTarget& target) { targets_[id] = &target; }
  // Null for a command nobody handles.
  ILuventoCommandTarget* TargetOf(unsigned id) const;
  // False for a command nobody handles.
  bool IsEnabled(unsigned id) const;
  // Runs the command when its rule holds now; false when it did not run.
  bool Execute(unsigned id);

 private:
  std::map<unsigned, ILuventoCommandTarget*> targets_;
  CLuventoMessageOutput* failures_;
};
