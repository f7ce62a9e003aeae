// A second process for the store's cross-process tests.
//   suite_helper lock DATA GUID       locks the project, prints "locked", waits for EOF on stdin
//   suite_helper create DATA PREFIX N creates N projects PREFIX-0 .. PREFIX-(N-1)
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/ClassRegistry.h"
#include "suite/IKelALuventoProject.h"
#include "suite/IKelALuventoProjectLock.h"
#include "suite/IKelALuventoProjectProcess.h"
#include "suite/IKelALuventoProjects.h"
#include "suite/KelSuite.h"
#include "suite/SuiteIds.h"

using namespace KELLUVENTOOBJECTS;

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string mode = argv[1];
  RegisterSuiteClasses(argv[2]);
  ComPtr<IKelALuventoProjects> root;
  if (CoCreateInstance(suite::CLSID_KelLuventoProjects, root) != S_OK) return 2;
  if (mode == "lock") {
    ComPtr<IKelALuventoProject> project;
    ComPtr<IKelALuventoProjectLock> lock;
    if (root->GetProject(GUID::Parse(argv[3]).value_or(GUID{}), project.Put()) != S_OK ||
        project->GetLock(CoCreateGuid(), IKelALuventoProjectLock::IID, lock.PutVoid()) != S_OK || lock->Lock(0) != S_OK)
      return 1;
    std::puts("locked");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
  }
  if (mode == "create" && argc == 5) {
    int failures = 0;
    for (int i = 0; i < std::stoi(argv[4]); ++i) {
      ComPtr<IKelALuventoProjectProcess> process;
      ComPtr<IKelALuventoProject> project;
      CoCreateInstance(suite::CLSID_KelLuventoProjectProcess, process);
      std::string name = std::string(argv[3]) + "-" + std::to_string(i) + ".Luvento";
      if (process->CreateProject(root.Get(), name, "", "", 0, project.Put()) != S_OK) ++failures;
    }
    return failures == 0 ? 0 : 1;
  }
  return 2;
}
