#pragma once
// What the organizer tells the user when the project-information component refuses an
// operation, by the component's result code. The kelluvento companion reports the same
// texts, so they are kept here once.
#include <string>

#include "platform/HResult.h"

class CLuventoEditPrjMgrMessages {
 public:
  // Strings 516 and 517 with the name as typed (516 followed by why the name is not
  // valid); any other code the general failure.
  static std::string CreateFailed(HRESULT hr, const std::string& typedName);
  // Why a project could not be fetched (the rename dialog's status line): 527, 526, 528, 525.
  static std::string ProjectUnavailable(HRESULT hr);
  // Strings 529 (with why the typed name is not valid), 530; for a project in use, gone or locked the texts of
  // ProjectUnavailable; else 525.
  static std::string RenameFailed(HRESULT hr, const std::string& typedName);
  // Strings 518 to 520 with the project's name; empty for any other code, which the
  // organizer does not report.
  static std::string DeleteFailed(HRESULT hr, const std::string& projectName);
};
