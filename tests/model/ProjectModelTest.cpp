// The project model on the embedded project-information component.
#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "model/LuventoEditProjectModel.h"
#include "platform/ClassRegistry.h"
#include "suite/IKelALuventoProjectProcess.h"
#include "suite/IKelALuventoProjects.h"
#include "suite/KelSuite.h"
#include "suite/SuiteIds.h"

using namespace KELLUVENTOOBJECTS;

namespace {

// Fixture that gives each test its own suite, registered on a temporary data folder with a manual
// clock, one root owner, and one project created as "Office.Luvento", whose id is kept in gid_.
class ProjectModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration has to come before the CoCreateInstance below, which would otherwise find no
    // class; TearDown undoes it so that tests share no registrations.
    RegisterSuiteClasses(data_.Path(), clock_);
    ComPtr<IKelALuventoProjects> root;
    ASSERT_EQ(CoCreateInstance(suite::CLSID_KelLuventoProjects, root), S_OK);
    // The owner wraps the root object as IUnknown; OpenFailuresLeaveTheModelUnbound builds a
    // second owner around nullptr for the no-component case.
    owner_ = std::make_unique<CLuventoEditProjectRootOwner>(ComPtr<IUnknown>(root.Get()));
    gid_ = Create(root, "Office.Luvento");
  }
  void TearDown() override { UnregisterSuiteClasses(); }
  // Creates a project through the process class and returns the id the store gave it, read back
  // from the project's info. CreateProject is checked with EXPECT because gtest's ASSERT returns
  // void and cannot be used in a function that returns a GUID.
  GUID Create(const ComPtr<IKelALuventoProjects>& root, const std::string& name) {
    ComPtr<IKelALuventoProjectProcess> process;
    CoCreateInstance(suite::CLSID_KelLuventoProjectProcess, process);
    ComPtr<IKelALuventoProject> project;
    EXPECT_EQ(process->CreateProject(root.Get(), name, "Ada", "Lights", 0, project.Put()), S_OK);
    ComPtr<IKelALuventoProjectInfo> info;
    project->GetProjectInfo(info.Put());
    GUID gid;
    info->GetId(&gid);
    return gid;
  }

  testing_support::TempDir data_;
  ManualClock clock_;
  std::unique_ptr<CLuventoEditProjectRootOwner> owner_;
  GUID gid_;
};

TEST_F(ProjectModelTest, OpenBindsFolderNameAndPacketSource) {
  CLuventoEditProjectModel model;
  ASSERT_EQ(model.Open(gid_, owner_.get()), S_OK);
  EXPECT_EQ(model.GetGid(), gid_);
  // The folder is the data path's Projects subfolder, named by the bare 36-character text of the
  // id.
  EXPECT_EQ(model.GetFolder(), (data_.Path() / "Projects" / gid_.ToString36()).string());
  EXPECT_TRUE(std::filesystem::is_directory(model.GetFolder())) << "the folder exists and may be written";
  EXPECT_EQ(model.GetProjectFile(), model.GetFolder() + "/KelLuventoData.xml");
  // The display name is the created name without its ".Luvento" suffix, so "Office.Luvento" shows
  // as "Office".
  EXPECT_EQ(model.GetDisplayName(), "Office");
  EXPECT_TRUE(model.GetProjectExtension());
}

TEST_F(ProjectModelTest, OpenFailuresLeaveTheModelUnbound) {
  struct Case {
    const char* what;
    GUID project;
    bool withOwner;
    HRESULT expected;
  } cases[] = {
      {"missing project", CoCreateGuid(), true, suite::KELA_E_NO_PROJECT},
      {"null owner", gid_, false, E_UNEXPECTED},
  };
  CLuventoEditProjectRootOwner noComponent(nullptr);
  for (const auto& c : cases) {
    CLuventoEditProjectModel model;
    // Every failing case must leave the model unbound, with a null id and an empty folder and
    // project file.
    EXPECT_EQ(model.Open(c.project, c.withOwner ? owner_.get() : nullptr), c.expected) << c.what;
    EXPECT_TRUE(model.GetGid().IsNull()) << c.what;
    EXPECT_TRUE(model.GetFolder().empty()) << c.what;
    EXPECT_TRUE(model.GetProjectFile().empty()) << c.what;
  }
  CLuventoEditProjectModel model;
  // An owner that holds no component fails with E_UNEXPECTED, the same code as a missing owner.
  EXPECT_EQ(model.Open(gid_, &noComponent), E_UNEXPECTED);
}

TEST_F(ProjectModelTest, ProjectInfoRoundTripsThroughCommit) {
  CLuventoEditProjectModel model;
  ASSERT_EQ(model.Open(gid_, owner_.get()), S_OK);
  EXPECT_EQ(model.GetProjectInfo(nullptr), E_POINTER);
  EXPECT_EQ(model.CommitProjectInfo(nullptr), E_POINTER);

  ComPtr<IKelALuventoProjectInfo> info;
  ASSERT_EQ(model.GetProjectInfo(info.Put()), S_OK);
  GUID id;
  info->GetId(&id);
  EXPECT_EQ(id, gid_);
  // Five seconds past the clock, so the reopened value can be told apart from the clock's current
  // time.
  FileTime saved = clock_.Now() + 5 * filetime::kPerSecond;
  info->SetLastModified(saved);
  info->SetAuthor("Grace");
  info->SetDescription("Hall lights");
  ASSERT_EQ(model.CommitProjectInfo(info.Get()), S_OK);

  // A second model opened on the same id reads the record from the store again, which shows the
  // commit was written out and not only kept in the first model.
  CLuventoEditProjectModel reopened;
  ASSERT_EQ(reopened.Open(gid_, owner_.get()), S_OK);
  ComPtr<IKelALuventoProjectInfo> again;
  ASSERT_EQ(reopened.GetProjectInfo(again.Put()), S_OK);
  std::string author, description, name;
  FileTime modified = 0;
  again->GetAuthor(&author);
  again->GetDescription(&description);
  again->GetName(&name);
  again->GetLastModified(&modified);
  EXPECT_EQ(author, "Grace");
  EXPECT_EQ(description, "Hall lights");
  // The name was never set, so it keeps the value from creation, shown without its suffix.
  EXPECT_EQ(name, "Office");
  EXPECT_EQ(modified, saved);

  // A record of another project is not taken for this one.
  ComPtr<IKelALuventoProjects> root;
  CoCreateInstance(suite::CLSID_KelLuventoProjects, root);
  CLuventoEditProjectModel other;
  ASSERT_EQ(other.Open(Create(root, "Hall.Luvento"), owner_.get()), S_OK);
  ComPtr<IKelALuventoProjectInfo> otherInfo;
  other.GetProjectInfo(otherInfo.Put());
  // Committing the info of the newly created Hall project into the model bound to Office is
  // refused with E_INVALIDARG.
  EXPECT_EQ(model.CommitProjectInfo(otherInfo.Get()), E_INVALIDARG);
}

}  // namespace
