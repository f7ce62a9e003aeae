#pragma once
// The main window's own commands (login, logout, projects, print setup, exit, the bars,
// help, version): their enabling rules. What each one does is the window's, given as a
// handler; a command without a handler is never enabled.
#include <functional>
#include <map>

#include "app/LuventoCommandRouter.h"

class CLuventoEditAppModel;
class CLuventoLoggedInUser;

class CLuventoShellCommands final : public ILuventoCommandTarget {
 public:
  CLuventoShellCommands(const CLuventoLoggedInUser& user, const CLuventoEditAppModel& app) : user_(user), app_(app) {}

  // An empty handler takes the command away.
  void SetHandler(unsigned id, std::function<void()> run);

  // Logout needs someone logged in; Projects needs the edit right; the others only their
  // handler.
  bool IsCommandEnabled(unsigned id) const override;
  HRESULT OnCommand(unsigned id) override;

 private:
  const CLuventoLoggedInUser& user_;
  const CLuventoEditAppModel& app_;
  std::map<unsigned, std::function<void()>> handlers_;
};
