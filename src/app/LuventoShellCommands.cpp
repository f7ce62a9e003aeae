/*
 * Keeps one handler per command id and answers the router: a command without a handler is disabled
 * and returns E_UNEXPECTED, logout also needs a user, and organising projects needs the edit
 * right.
 */
#include "app/LuventoShellCommands.h"

#include "app/CommandIds.h"
#include "app/LuventoEditAppModel.h"
#include "app/LuventoLoggedInUser.h"

void CLuventoShellCommands::SetHandler(unsigned id, std::function<void()> run) {
  // Assigning replaces any earlier handler for the same id.
  if (run)
    handlers_[id] = std::move(run);
  else
    handlers_.erase(id);
}

bool CLuventoShellCommands::IsCommandEnabled(unsigned id) const {
  if (!handlers_.count(id)) return false;
  switch (id) {
    case ID_USER_LOGOUT:
      return user_.IsLoggedIn();
    case ID_ORGANIZE_PROJECTS:
      return app_.GetMayEdit();
    default:
      return true;
  }
}

HRESULT CLuventoShellCommands::OnCommand(unsigned id) {
  auto it = handlers_.find(id);
  if (it == handlers_.end()) return E_UNEXPECTED;
  it->second();
  return S_OK;
}
