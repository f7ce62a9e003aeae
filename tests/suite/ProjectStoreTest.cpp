/*
 * Exercises the project store inside one process, reached through the same root object the editor
 * uses. It covers creating, listing, renaming and deleting projects, the error codes for refused
 * names and missing projects, lock refusals, and the skipping of unreadable folders. Projects are
 * made the way the organizer makes them: through a new project-process object, with ".Luvento"
 * appended. Each check then fetches the project again from the root by GUID. Every test starts on
 * the empty data folder and manual clock that SuiteTest provides.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "SuiteTestSupport.h"
#include "platform/ComError.h"
#include "suite/IKelALuventoProject.h"
#include "suite/IKelALuventoProjectLock.h"
#include "suite/IKelALuventoProjectProcess.h"

using namespace KELLUVENTOOBJECTS;
namespace fs = std::filesystem;

namespace {

class ProjectStoreTest : public SuiteTest {
 protected:
  // As the organizer creates: a fresh project-process object, the name with ".Luvento".
  HRESULT Create(const std::string& typed, GUID* gid = nullptr) {
    ComPtr<IKelALuventoProjectProcess> process;
    EXPECT_EQ(CoCreateInstance(suite::CLSID_KelLuventoProjectProcess, process), S_OK);
    ComPtr<IKelALuventoProject> project;
    HRESULT hr = process->CreateProject(Root().Get(), typed + ".Luvento", "Ada", "first", 0, project.Put());
    // The GUID is filled only on success, so callers expecting a refusal may pass none.
    if (SUCCEEDED(hr) && gid) {
      ComPtr<IKelALuventoProjectInfo> info;
      project->GetProjectInfo(info.Put());
      info->GetId(gid);
    }
    return hr;
  }
  // Returns an empty pointer, after recording a failure, when the root has no project with that
  // GUID.
  ComPtr<IKelALuventoProjectInfo> Record(const GUID& gid) {
    ComPtr<IKelALuventoProject> project;
    EXPECT_EQ(Root()->GetProject(gid, project.Put()), S_OK);
    ComPtr<IKelALuventoProjectInfo> info;
    if (project) project->GetProjectInfo(info.Put());
    return info;
  }
  std::vector<std::string> Names() {
    ComPtr<IKelACollection> all;
    Root()->GetProjects(all.Put());
    std::int32_t n = 0;
    all->get_Count(&n);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < n; ++i) {
      ComPtr<IKelALuventoProjectInfo> info;
      all->GetItem(i, IKelALuventoProjectInfo::IID, info.PutVoid());
      std::string name;
      info->GetName(&name);
      names.push_back(name);
    }
    // Sorting keeps expectations independent of the order in which the root lists projects.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Each call makes a separate lock object under a new GUID, so two calls act as two holders. The
  // result stays empty when GetProject fails.
  ComPtr<IKelALuventoProjectLock> LockObject(const GUID& gid) {
    ComPtr<IKelALuventoProject> project;
    ComPtr<IKelALuventoProjectLock> lock;
    if (FAILED(Root()->GetProject(gid, project.Put()))) return lock;
    project->GetLock(CoCreateGuid(), IKelALuventoProjectLock::IID, lock.PutVoid());
    return lock;
  }
};

TEST_F(ProjectStoreTest, CreateListRenameDeleteRoundTrip) {
  GUID office;
  ASSERT_EQ(Create("Office", &office), S_OK);
  EXPECT_EQ(Names(), std::vector<std::string>{"Office"});  // kept without ".Luvento"
  auto info = Record(office);
  std::string text;
  info->GetAuthor(&text);
  EXPECT_EQ(text, "Ada");
  FileTime created = 0;
  info->GetCreated(&created);
  // Exact equality relies on clock_ not having moved between the creation and this read.
  EXPECT_EQ(created, clock_.Now());
  // The folder is named by GUID only; its record is in place.
  EXPECT_TRUE(fs::exists(data_ / "Projects" / office.ToString36() / "project.xml"));

  ASSERT_EQ(info->SetName("Hall"), S_OK);
  EXPECT_EQ(Names(), std::vector<std::string>{"Hall"});
  // "HALL" would clash case-insensitively with another project's name, but not with this project's
  // own.
  EXPECT_EQ(info->SetName("HALL"), S_OK) << "a project may change the case of its own name";

  EXPECT_EQ(Root()->DeleteProject(office, 0), S_OK);
  EXPECT_TRUE(Names().empty());
  EXPECT_FALSE(fs::exists(data_ / "Projects" / office.ToString36()));
}

// Each refused name is tried both as a new project and as a rename of Hall. Only "office" and
// "OFFICE" clash with Office and give NAME_IN_USE; every other refused name gives NAME_INVALID.
TEST_F(ProjectStoreTest, RefusalsCarryTheComponentCodes) {
  GUID office, hall;
  ASSERT_EQ(Create("Office", &office), S_OK);
  ASSERT_EQ(Create("Hall", &hall), S_OK);
  struct Case {
    const char* name;
    HRESULT create;
  } cases[] = {
      {"office", suite::KELA_E_NAME_IN_USE},  {"OFFICE", suite::KELA_E_NAME_IN_USE},
      {"", suite::KELA_E_NAME_INVALID},       {"a/b", suite::KELA_E_NAME_INVALID},
      {"..", suite::KELA_E_NAME_INVALID},     {"../../etc", suite::KELA_E_NAME_INVALID},
      {"a\\b", suite::KELA_E_NAME_INVALID},   {"tab\there", suite::KELA_E_NAME_INVALID},
      {" lead", suite::KELA_E_NAME_INVALID},  {"\xff\xfe", suite::KELA_E_NAME_INVALID},
      {"Ünïcödé Hall", S_OK},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Create(c.name), c.create) << c.name;
    if (c.create != S_OK) {
      EXPECT_EQ(Record(hall)->SetName(c.name), c.name == std::string("office") || c.name == std::string("OFFICE")
                                                   ? suite::KELA_E_NAME_IN_USE
                                                   : suite::KELA_E_NAME_INVALID)
          << c.name;
    }
  }
  // The accepted "Ünïcödé Hall" makes the third project, and its lower-case form now clashes with
  // it.
  EXPECT_EQ(Create("ünïcödé hall"), suite::KELA_E_NAME_IN_USE) << "case folding beyond ASCII";
  // Nothing was made from a refused name, inside or outside the store.
  EXPECT_EQ(Names().size(), 3u);
  // A name climbing out with ".." must leave no "etc" behind in the data folder.
  EXPECT_FALSE(fs::exists(data_ / "etc"));

  GUID missing = CoCreateGuid();
  ComPtr<IKelALuventoProject> none;
  EXPECT_EQ(Root()->GetProject(missing, none.Put()), suite::KELA_E_NO_PROJECT);
  EXPECT_EQ(Root()->DeleteProject(missing, 0), suite::KELA_E_NO_PROJECT);
  // The info object outlives its deleted project; afterwards its SetName answers NO_PROJECT.
  auto record = Record(office);
  ASSERT_EQ(Root()->DeleteProject(office, 0), S_OK);
  EXPECT_EQ(record->SetName("Again"), suite::KELA_E_NO_PROJECT);
}

// A second lock object in the same process is refused just as another process would be, so the
// lock belongs to the lock object. While the lock is held, rename and delete get PROJECT_LOCKED, a
// different code from the refused lock attempt.
TEST_F(ProjectStoreTest, LockedProjectRefusesLockRenameAndDelete) {
  GUID office;
  ASSERT_EQ(Create("Office", &office), S_OK);
  auto first = LockObject(office);
  ASSERT_EQ(first->Lock(0), S_OK);
  EXPECT_EQ(LockObject(office)->Lock(0), suite::KELA_E_PROJECT_IN_USE);
  EXPECT_EQ(Record(office)->SetName("Hall"), suite::KELA_E_PROJECT_LOCKED);
  EXPECT_EQ(Root()->DeleteProject(office, 0), suite::KELA_E_PROJECT_LOCKED);
  ASSERT_EQ(first->Unlock(), S_OK);
  EXPECT_EQ(Record(office)->SetName("Hall"), S_OK);
  EXPECT_EQ(Root()->DeleteProject(office, 0), S_OK);
  // GetProject fails once the project is deleted, so LockObject returns its empty pointer.
  EXPECT_EQ(LockObject(office), nullptr) << "a deleted project gives no project object";
}

// Neither a folder whose record stops in the middle of a tag nor a ".new-" folder with no record
// may appear in the list.
TEST_F(ProjectStoreTest, DamagedAndHalfMadeFoldersAreNotListed) {
  ASSERT_EQ(Create("Office"), S_OK);
  GUID stray = CoCreateGuid();
  fs::create_directories(data_ / "Projects" / stray.ToString36());
  std::ofstream(data_ / "Projects" / stray.ToString36() / "project.xml") << "<project gid='broken'";
  fs::create_directories(data_ / "Projects" / (".new-" + CoCreateGuid().ToString36()));
  EXPECT_EQ(Names(), std::vector<std::string>{"Office"});
}

}  // namespace
