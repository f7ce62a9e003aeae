/*
 * Runs the projects verbs against the suite's project store through its component objects rather
 * than through files. Each verb first calls Root, which registers the suite's classes for
 * SuiteDataFolder and creates the store's root object. List, rename and delete work on that root
 * directly, while create goes through a separate project-process object. Results are JSON on
 * standard output. A component's failure is JSON on standard error with exit status 2 or 1, and
 * bad arguments throw UsageError.
 */
#include "ProjectsCommand.h"

#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CommandLine.h"
#include "JsonOutput.h"
#include "model/LuventoEditProjectModel.h"
#include "organizer/LuventoEditPrjMgrMessages.h"
#include "platform/ClassRegistry.h"
#include "platform/ComError.h"
#include "platform/FileTime.h"
#include "platform/RegistryHive.h"
#include "resources/StringTable.h"
#include "suite/IKelALuventoProject.h"
#include "suite/IKelALuventoProjectProcess.h"
#include "suite/IKelALuventoProjects.h"
#include "suite/KelSuite.h"
#include "suite/SuiteIds.h"
#include "support/KelDbgApp.h"

using namespace KELLUVENTOOBJECTS;
using json = nlohmann::ordered_json;

const char* const kProjectsUsage =
    "kelluvento projects list\n"
    "      Each project's gid, name, author, description, created and modified (file\n"
    "      times: 100-ns steps since 1601 UTC) and createdText and modifiedText (the same\n"
    "      times in ISO 8601 in the machine's zone, 2026-03-29T14:05:09+02:00).\n"
    "  kelluvento projects create NAME [--author A] [--description D]\n"
    "      Prints the new project's gid and the file that will hold it.\n"
    "  kelluvento projects rename GUID NAME\n"
    "  kelluvento projects delete GUID\n"
    "      The project store of the suite's data folder (the machine settings, or $KELC_DATA_DIR).\n";

#include <cstring>

namespace {

// The organizer's texts for each refusal; a deletion the organizer would not report
// still needs a text here.
std::string DeleteMessage(HRESULT hr, const std::string& name) {
  // The organizer's text is used when it gives one; an empty text falls back to the generic
  // project-manager error string.
  std::string text = CLuventoEditPrjMgrMessages::DeleteFailed(hr, name);
  return text.empty() ? LoadResourceString(IDS_PRJMGR_ERROR) : text;
}

// The component's refusals of what was asked are bad input (exit status 2); any other
// code is a failure of the system (1).
int Refuse(HRESULT hr, const std::string& message) {
  // The component's text says what failed; the system's reason, when it gave one, why.
  const int cause = ErrnoFromHResult(hr);
  // The object on standard error holds the formatted code and the message. When ErrnoFromHResult
  // yields a nonzero errno, its strerror text is appended in parentheses.
  PrintJson(std::cerr, json{{"code", FormatHResult(hr)},
                            {"message", cause != 0 ? message + " (" + std::strerror(cause) + ")" : message}});
  // Only these five codes count as refusals of the input and give 2; every other failure gives 1.
  const bool refusal = hr == suite::KELA_E_NAME_INVALID || hr == suite::KELA_E_NAME_IN_USE ||
                       hr == suite::KELA_E_PROJECT_IN_USE || hr == suite::KELA_E_PROJECT_LOCKED ||
                       hr == suite::KELA_E_NO_PROJECT;
  return refusal ? 2 : 1;
}

// A GUID that does not parse is a usage error, raised before the store is opened.
GUID ParseGid(const std::string& text) {
  auto gid = GUID::Parse(text);
  if (!gid) throw UsageError("not a GUID: " + text);
  return *gid;
}

// Registration runs on every call, and each verb calls Root once. A failed creation throws through
// ThrowIfFailed.
ComPtr<IKelALuventoProjects> Root() {
  RegisterSuiteClasses(SuiteDataFolder());
  ComPtr<IKelALuventoProjects> root;
  ThrowIfFailed(CoCreateInstance(suite::CLSID_KelLuventoProjects, root));
  return root;
}

// A failed count leaves count at 0 and prints an empty array. An item that cannot be queried for
// IKelALuventoProjectInfo is skipped rather than ending the list. The getters' results are not
// checked.
int List() {
  ComPtr<IKelACollection> all;
  ThrowIfFailed(Root()->GetProjects(all.Put()));
  std::int32_t count = 0;
  all->get_Count(&count);
  json out = json::array();
  for (std::int32_t i = 0; i < count; ++i) {
    ComPtr<IKelALuventoProjectInfo> info;
    if (FAILED(all->GetItem(i, IKelALuventoProjectInfo::IID, info.PutVoid()))) continue;
    GUID gid;
    std::string name, author, description;
    FileTime created = 0, modified = 0;
    info->GetId(&gid);
    info->GetName(&name);
    info->GetAuthor(&author);
    info->GetDescription(&description);
    info->GetCreated(&created);
    info->GetLastModified(&modified);
    out.push_back({{"gid", gid.ToString36()},
                   {"name", name},
                   {"author", author},
                   {"description", description},
                   {"created", created},
                   {"modified", modified},
                   {"createdText", filetime::FormatLocalIso8601(created)},
                   {"modifiedText", filetime::FormatLocalIso8601(modified)}});
  }
  // The whole list is printed as one array indented by 2, unlike the one-line JSON of the other
  // verbs.
  PrintJson(std::cout, out, 2);
  return 0;
}

// The typed name gets ".Luvento" appended before CreateProject: "Hall" is created as
// "Hall.Luvento", while the error message uses "Hall". A failure to make the process object or the
// project is passed to Refuse. Once the project exists, failures to read its info or folder throw.
int Create(const CommandLine& cl) {
  if (cl.Positional().size() != 1) throw UsageError("projects create needs one NAME");
  const std::string& typed = cl.Positional()[0];
  auto root = Root();
  ComPtr<IKelALuventoProjectProcess> process;
  ComPtr<IKelALuventoProject> project;
  HRESULT hr = CoCreateInstance(suite::CLSID_KelLuventoProjectProcess, process);
  if (SUCCEEDED(hr))
    hr = process->CreateProject(root.Get(), typed + ".Luvento", cl.Value("--author").value_or(""),
                                cl.Value("--description").value_or(""), 0, project.Put());
  if (FAILED(hr)) return Refuse(hr, CLuventoEditPrjMgrMessages::CreateFailed(hr, typed));
  ComPtr<IKelALuventoProjectInfo> info;
  ThrowIfFailed(project->GetProjectInfo(info.Put()));
  GUID gid;
  info->GetId(&gid);
  std::string folder;
  ThrowIfFailed(info->GetFolder(&folder));
  // Where the editor keeps the project's file, for scripts that fill it next.
  const std::string file = (std::filesystem::path(folder) / CLuventoEditProjectModel::kProjectFileName).string();
  PrintJson(std::cout, json{{"gid", gid.ToString36()}, {"file", file}});
  return 0;
}

int Rename(const CommandLine& cl) {
  if (cl.Positional().size() != 2) throw UsageError("projects rename needs GUID and NAME");
  GUID gid = ParseGid(cl.Positional()[0]);
  ComPtr<IKelALuventoProject> project;
  HRESULT hr = Root()->GetProject(gid, project.Put());
  if (FAILED(hr)) return Refuse(hr, CLuventoEditPrjMgrMessages::ProjectUnavailable(hr));
  ComPtr<IKelALuventoProjectInfo> info;
  if (FAILED(hr = project->GetProjectInfo(info.Put()))) return Refuse(hr, CLuventoEditPrjMgrMessages::ProjectUnavailable(hr));
  if (FAILED(hr = info->SetName(cl.Positional()[1])))
    return Refuse(hr, CLuventoEditPrjMgrMessages::RenameFailed(hr, cl.Positional()[1]));
  PrintJson(std::cout, json{{"gid", gid.ToString36()}});
  return 0;
}

int Delete(const CommandLine& cl) {
  if (cl.Positional().size() != 1) throw UsageError("projects delete needs one GUID");
  GUID gid = ParseGid(cl.Positional()[0]);
  auto root = Root();
  // The GUID's registry form names the project in the message when the project cannot be opened or
  // its info read; otherwise its own name is used. This lookup does not decide whether the
  // deletion is tried.
  std::string name = gid.ToRegistryString();
  ComPtr<IKelALuventoProject> project;
  ComPtr<IKelALuventoProjectInfo> info;
  if (SUCCEEDED(root->GetProject(gid, project.Put())) && SUCCEEDED(project->GetProjectInfo(info.Put())))
    info->GetName(&name);
  HRESULT hr = root->DeleteProject(gid, 0);
  if (FAILED(hr)) return Refuse(hr, DeleteMessage(hr, name));
  PrintJson(std::cout, json{{"gid", gid.ToString36()}});
  return 0;
}

}  // namespace

// An empty KELC_DATA_DIR counts as unset.
std::filesystem::path SuiteDataFolder() {
  if (const char* dir = std::getenv("KELC_DATA_DIR"); dir && *dir) return dir;
  if (auto data = CKelDbgApp::FindDataFolder(RegistryHive::LocalMachine())) return *data;
  throw SystemFailure("no data folder: the machine settings name no station \"Data\" or \"Root\" path "
                           "(set KELC_DATA_DIR to use another folder)");
}

int RunProjects(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("projects needs list, create, rename or delete");
  // One option set serves all verbs: list ignores --author and --description, and rename and
  // delete accept them without using them.
  CommandLine cl({args.begin() + 1, args.end()}, {"--author", "--description"}, {});
  if (args[0] == "list") return List();
  if (args[0] == "create") return Create(cl);
  if (args[0] == "rename") return Rename(cl);
  if (args[0] == "delete") return Delete(cl);
  throw UsageError("unknown projects command: " + args[0]);
}
