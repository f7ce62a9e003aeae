/*
 * Turns the component's refusal codes into user texts, choosing a resource string per code and,
 * for names, filling in the name as typed or appending why it is invalid. Codes without a specific
 * text give the general failure, except in DeleteFailed, which returns an empty text that its
 * caller does not show.
 */
#include "organizer/LuventoEditPrjMgrMessages.h"

#include <optional>

#include "platform/StrPrintf.h"
#include "resources/StringTable.h"
#include "suite/KelLuventoProjectName.h"
#include "suite/SuiteIds.h"

namespace {
// The resource string serves as a printf-style format with the name as its one argument.
std::string Format(unsigned id, const std::string& name) {
  return StrPrintfV(LoadResourceString(id).c_str(), name.c_str());
}
}  // namespace

// The refusal alone leaves the person to guess what the component did not like.
static std::string WithReason(std::string text, const std::string& typedName, const char* separator) {
  // Nothing is appended when CKelLuventoProjectName finds no problem with the name, so the bare
  // refusal remains.
  if (std::optional<std::string> reason = CKelLuventoProjectName::Problem(typedName)) text += separator + *reason;
  return text;
}

std::string CLuventoEditPrjMgrMessages::CreateFailed(HRESULT hr, const std::string& typedName) {
  if (hr == suite::KELA_E_NAME_INVALID)
    return WithReason(Format(IDS_PRJMGR_CREATE_NAME_INVALID, typedName), typedName, "\n");
  if (hr == suite::KELA_E_NAME_IN_USE) return Format(IDS_PRJMGR_CREATE_NAME_IN_USE, typedName);
  return LoadResourceString(IDS_PRJMGR_CREATE_FAILED);
}

std::string CLuventoEditPrjMgrMessages::ProjectUnavailable(HRESULT hr) {
  if (hr == suite::KELA_E_PROJECT_IN_USE) return LoadResourceString(IDS_PRJMGR_IN_USE);
  if (hr == suite::KELA_E_NO_PROJECT) return LoadResourceString(IDS_PRJMGR_NOT_FOUND);
  if (hr == suite::KELA_E_PROJECT_LOCKED) return LoadResourceString(IDS_PRJMGR_LOCKED);
  return LoadResourceString(IDS_PRJMGR_ERROR);
}

std::string CLuventoEditPrjMgrMessages::RenameFailed(HRESULT hr, const std::string& typedName) {
  // Unlike the creation texts, the rename texts do not quote the name; the reason follows on the
  // same line after a space, which suits the dialog's status line.
  if (hr == suite::KELA_E_NAME_INVALID)
    return WithReason(LoadResourceString(IDS_PRJMGR_RENAME_NAME_INVALID), typedName, " ");
  if (hr == suite::KELA_E_NAME_IN_USE) return LoadResourceString(IDS_PRJMGR_RENAME_NAME_IN_USE);
  // The project went away or is held while the dialog was open: the texts the organizer
  // has for these when it fetches the project, rather than the general failure.
  if (hr == suite::KELA_E_PROJECT_IN_USE || hr == suite::KELA_E_NO_PROJECT || hr == suite::KELA_E_PROJECT_LOCKED)
    return ProjectUnavailable(hr);
  return LoadResourceString(IDS_PRJMGR_ERROR);
}

std::string CLuventoEditPrjMgrMessages::DeleteFailed(HRESULT hr, const std::string& projectName) {
  if (hr == suite::KELA_E_PROJECT_IN_USE) return Format(IDS_PRJMGR_DELETE_IN_USE, projectName);
  if (hr == suite::KELA_E_NO_PROJECT) return Format(IDS_PRJMGR_DELETE_NOT_FOUND, projectName);
  if (hr == suite::KELA_E_PROJECT_LOCKED) return Format(IDS_PRJMGR_DELETE_LOCKED, projectName);
  return {};
}
