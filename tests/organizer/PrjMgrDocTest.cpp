// The organizer's document on the embedded project store: the project map, the command
// rules against the open project and the edit right, creation, renaming, deletion with
// their refusal texts, and opening and closing through the application model.
#include <gtest/gtest.h>

#include "PrjMgrTestSupport.h"
#include "organizer/LuventoEditPrjMgrCommands.h"
#include "organizer/LuventoEditPrjMgrRenameTask.h"
#include "organizer/LuventoEditPrjMgrUserInterface.h"
#include "suite/IKelALuventoProjectProcess.h"

namespace {

using namespace testing_support;
using namespace KELLUVENTOOBJECTS;
using Ui = ILuventoEditPrjMgrUserInterface;

// Answers as told and remembers what it was asked.
class RecordingPrjMgrUi : public ILuventoEditPrjMgrUserInterface {
 public:
  // Records each box's text and kind. Only yes/no questions get the scripted answer; every other
  // kind reports OK.
  int ShowMessageBox(const std::string& text, BoxKind kind) override {
    boxes.push_back(text);
    kinds.push_back(kind);
    return kind == BoxKind::YesNoQuestion ? answer : kOk;
  }
  // With pressCreate false the dialog counts as cancelled, and the creation callback never runs.
  bool RunNewProjectDialog(const CreateProjectFn& create) override {
    if (!pressCreate) return false;
    create(newName, "Ann", "Ground floor");
    return true;
  }
  // Records the status shown when the dialog opens, then commits each scripted name in turn and
  // records the status after each refusal. It returns true on the first accepted name and false
  // once the list runs out, so renameStatus holds one entry for the opening plus one for each
  // refused try.
  bool RunRenameDialog(CLuventoEditPrjMgrRenameTask& task) override {
    renameStatus.push_back(task.GetStatus());
    for (const auto& name : renameTries) {
      if (task.Commit(name)) return true;
      renameStatus.push_back(task.GetStatus());
    }
    return false;
  }
  void SetWaitCursor(bool on) override { waitCursor.push_back(on); }
  void CloseOrganizer() override { ++closes; }

  int answer = kYes;
  bool pressCreate = true;
  std::string newName = "Hall";
  std::vector<std::string> renameTries;
  std::vector<std::string> boxes, renameStatus;
  std::vector<BoxKind> kinds;
  std::vector<bool> waitCursor;
  int closes = 0;
};

// The rig opens Office in the main document. The organizer's document works on the rig's
// application and root object, with the recording UI and observer attached. TearDown detaches the
// observer again.
class PrjMgrDoc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(rig.opened, S_OK);
    doc.SetUserInterface(&ui);
    doc.AddObserver(&observer);
  }
  void TearDown() override { doc.RemoveObserver(&observer); }

  // Reloads the project map before reading it, so the names show the store as it is now. Sorting
  // keeps the comparisons independent of the order in which the map yields its entries.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    doc.LoadProjects();
    for (const auto& [gid, record] : doc.GetProjects()) out.push_back(CLuventoEditPrjMgrDoc::DisplayName(record.Get()));
    std::sort(out.begin(), out.end());
    return out;
  }

  PrjMgrRig rig;
  // Declared after rig, so rig is fully built before the document's initializer uses it.
  CLuventoEditPrjMgrDoc doc{&rig.main.suite.app, rig.main.suite.app.GetRootObject()};
  RecordingPrjMgrUi ui;
  PrjMgrObserver observer;
};

TEST_F(PrjMgrDoc, LoadsEveryRecordAndListsAnEmptyNameUnderItsGuidInBraces) {
  const GUID hall = rig.Create("Hall");
  const GUID unnamed = rig.WriteUnnamedProject();
  // A folder whose name is not a GUID is not a project. The three records are Office, Hall and the
  // unnamed one.
  rig.main.suite.data.Write("Projects/not-a-project/project.xml", "<project/>");
  ASSERT_EQ(doc.LoadProjects(), S_OK);
  ASSERT_EQ(doc.GetProjects().size(), 3u);
  EXPECT_EQ(CLuventoEditPrjMgrDoc::DisplayName(doc.Lookup(hall).Get()), "Hall");
  // A record with an empty name is shown as its id in braced registry form, with upper-case
  // hexadecimal digits.
  const std::string shown = CLuventoEditPrjMgrDoc::DisplayName(doc.Lookup(unnamed).Get());
  EXPECT_EQ(shown, "{" + unnamed.ToString36() + "}");
  EXPECT_EQ(shown, unnamed.ToRegistryString());
  EXPECT_EQ(shown.find_first_of("abcdef"), std::string::npos) << "upper-case hexadecimal digits";
  EXPECT_FALSE(doc.Lookup(CoCreateGuid()));

  // A document with neither application nor root object.
  CLuventoEditPrjMgrDoc orphan(nullptr, nullptr);
  EXPECT_TRUE(FAILED(orphan.LoadProjects())) << "without the component the load fails";
  EXPECT_TRUE(orphan.GetProjects().empty());
}

TEST_F(PrjMgrDoc, CommandRulesFollowTheSelectionTheOpenProjectAndTheEditRight) {
  const GUID hall = rig.Create("Hall");
  doc.LoadProjects();
  struct Case {
    const char* what;
    GUID selected;
    bool editRight;
    bool open, rename, del, close;
  };
  // Expected rules: New is always enabled. Close needs the open project and the edit right. Rename
  // and Delete need another project and the edit right. Open needs another project, with or
  // without the right.
  const Case cases[] = {
      {"nothing selected", GUID_NULL, true, false, false, false, false},
      {"the open project", rig.Office(), true, false, false, false, true},
      {"another project", hall, true, true, true, true, false},
      {"the open project, no edit right", rig.Office(), false, false, false, false, false},
      {"another project, no edit right", hall, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    // TakeEditRight logs the user out and nothing logs back in, so the right stays gone for the
    // cases after it. That is why the cases without the right come last.
    if (!c.editRight) rig.TakeEditRight();
    doc.SelectProject(c.selected);
    EXPECT_TRUE(doc.IsCommandEnabled(ID_PRJMGR_NEW)) << c.what;
    EXPECT_EQ(doc.IsCommandEnabled(ID_PRJMGR_OPEN), c.open) << c.what;
    EXPECT_EQ(doc.IsCommandEnabled(ID_PRJMGR_RENAME), c.rename) << c.what;
    EXPECT_EQ(doc.IsCommandEnabled(ID_PRJMGR_DELETE), c.del) << c.what;
    EXPECT_EQ(doc.IsCommandEnabled(ID_PRJMGR_CLOSE), c.close) << c.what;
  }
  EXPECT_EQ(observer.heard.back().kind, CLuventoEditPrjMgrUpdateInfo::kProjectSelected);
  EXPECT_EQ(observer.heard.back().project, hall);

  // A key or a posted command whose rule fails does nothing.
  EXPECT_EQ(doc.OnCommand(ID_PRJMGR_DELETE), S_FALSE);
  // Hall is still selected without the edit right, so Rename, like Delete, returns S_FALSE without
  // asking anything.
  EXPECT_EQ(doc.OnCommand(ID_PRJMGR_RENAME), S_FALSE);
  // With the open project selected and no edit right, both Close and Open fail their rules.
  doc.SelectProject(rig.Office());
  EXPECT_EQ(doc.OnCommand(ID_PRJMGR_CLOSE), S_FALSE);
  EXPECT_EQ(doc.OnCommand(ID_PRJMGR_OPEN), S_FALSE);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(rig.main.doc.HasProject());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Hall", "Office"}));
}

TEST_F(PrjMgrDoc, WithoutTheEditRightProjectsCanStillBeCreatedAndOpened) {
  rig.TakeEditRight();
  observer.heard.clear();
  // New runs the scripted dialog with the name "Hall" and sends exactly one list-changed
  // notification.
  ASSERT_EQ(doc.OnCommand(ID_PRJMGR_NEW), S_OK);
  EXPECT_EQ(observer.Kinds(), std::vector<std::uint32_t>{CLuventoEditPrjMgrUpdateInfo::kProjectListChanged});
  ASSERT_EQ(Names(), (std::vector<std::string>{"Hall", "Office"}));
  GUID hall;
  // The newly created project is the one whose id differs from Office.
  for (const auto& [gid, record] : doc.GetProjects())
    if (gid != rig.Office()) hall = gid;
  doc.SelectProject(hall);
  ASSERT_EQ(doc.OnCommand(ID_PRJMGR_OPEN), S_OK);
  EXPECT_EQ(rig.main.doc.GetProjectId(), hall) << "the main document switched";
  EXPECT_EQ(rig.main.doc.GetTitle(), "Hall");
  // The wait cursor is switched on and then off around the open.
  EXPECT_EQ(ui.waitCursor, (std::vector<bool>{true, false}));
  EXPECT_EQ(ui.closes, 1) << "opening a project closes the organizer";
}

TEST_F(PrjMgrDoc, CreationPassesTheSuffixedNameAndShowsEachRefusal) {
  // A stand-in for the component's creation class that keeps the name it is given.
  class Process : public ComObject<IKelALuventoProjectProcess> {
   public:
    Process(std::string* name, HRESULT result) : name_(name), result_(result) {}
    // Keeps the name it receives and returns the scripted result without making any project.
    HRESULT CreateProject(IUnknown*, const std::string& name, const std::string&, const std::string&, std::intptr_t,
                          IKelALuventoProject**) override {
      *name_ = name;
      return result_;
    }

   private:
    std::string* name_;
    HRESULT result_;
  };
  struct Case {
    HRESULT result;
    const char* shown;
  };
  const Case cases[] = {
      {suite::KELA_E_NAME_INVALID, "Error! Cannot create project:\nName 'Office' is invalid!"},
      {suite::KELA_E_NAME_IN_USE, "Error! Cannot create project:\nProject 'Office' already exists!"},
      {E_FAIL, "Fehler aufgetreten beim Erzeugen des Projektes"},
  };
  for (const Case& c : cases) {
    std::string passed;
    // Each pass replaces the registration, so the document's creation reaches a Process that
    // returns this case's result.
    CoRegisterClass(suite::CLSID_KelLuventoProjectProcess, [&passed, &c]() -> ComPtr<IUnknown> {
      return ComPtr<IUnknown>(static_cast<IKelALuventoProjectProcess*>(MakeCom<Process>(&passed, c.result).Get()));
    });
    ui.boxes.clear();
    EXPECT_EQ(doc.CreateProject("Office", "", ""), c.result);
    // The document adds ".Luvento" to the name as typed: "Office" arrives as "Office.Luvento".
    EXPECT_EQ(passed, "Office.Luvento");
    EXPECT_EQ(ui.boxes, std::vector<std::string>{c.shown});
  }
  // With no class registered, creation fails and shows the same generic text as E_FAIL.
  CoUnregisterClass(suite::CLSID_KelLuventoProjectProcess);
  ui.boxes.clear();
  EXPECT_TRUE(FAILED(doc.CreateProject("Office", "", "")));
  EXPECT_EQ(ui.boxes, std::vector<std::string>{"Fehler aufgetreten beim Erzeugen des Projektes"})
      << "no creation class: a component failure";
}

TEST_F(PrjMgrDoc, TheRealStoreRefusesInvalidAndTakenNamesWithTheNameAsTyped) {
  EXPECT_EQ(doc.CreateProject("a/b", "", ""), suite::KELA_E_NAME_INVALID);
  // "office" differs from the existing "Office" only in case and is still refused as taken; the
  // message quotes the name as it was typed.
  EXPECT_EQ(doc.CreateProject("office", "", ""), suite::KELA_E_NAME_IN_USE);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Error! Cannot create project:\nName 'a/b' is invalid!\n"
                                                "It holds '/'; a name holds none of / \\ : * ? \" < > |.",
                                                "Error! Cannot create project:\nProject 'office' already exists!"}));
  EXPECT_EQ(Names(), std::vector<std::string>{"Office"}) << "a refused creation changes nothing";
}

TEST_F(PrjMgrDoc, DeletionAsksFirstAndNoChangesNothing) {
  const GUID hall = rig.Create("Hall");
  doc.LoadProjects();
  doc.SelectProject(hall);
  observer.heard.clear();
  ui.answer = Ui::kNo;
  // Answering No returns S_FALSE, sends no notification and keeps Hall.
  EXPECT_EQ(doc.OnCommand(ID_PRJMGR_DELETE), S_FALSE);
  EXPECT_EQ(ui.boxes, std::vector<std::string>{"Delete project 'Hall'?"});
  EXPECT_EQ(ui.kinds, std::vector<Ui::BoxKind>{Ui::BoxKind::YesNoQuestion});
  EXPECT_TRUE(observer.heard.empty()) << "no notification";
  EXPECT_EQ(Names(), (std::vector<std::string>{"Hall", "Office"}));

  ui.answer = Ui::kYes;
  EXPECT_EQ(doc.OnCommand(ID_PRJMGR_DELETE), S_OK);
  EXPECT_EQ(observer.Kinds(), std::vector<std::uint32_t>{CLuventoEditPrjMgrUpdateInfo::kProjectListChanged});
  EXPECT_EQ(Names(), std::vector<std::string>{"Office"});
}

TEST_F(PrjMgrDoc, ARefusedDeletionIsReportedWithTheNameAndSendsNothing) {
  const GUID hall = rig.Create("Hall");
  const GUID gone = rig.Create("Gone");
  doc.LoadProjects();
  auto lock = rig.LockElsewhere(hall);
  ASSERT_TRUE(lock);
  observer.heard.clear();
  // The lock taken by another holder makes deletion fail. Every DeleteProject call still asks
  // first, which is why each error box follows a question box.
  EXPECT_EQ(doc.DeleteProject(hall), suite::KELA_E_PROJECT_LOCKED);
  lock->Unlock();
  // Deleted by another program after the list was read.
  ComPtr<IKelALuventoProjects> root;
  ASSERT_EQ(doc.GetRootObject().As(root), S_OK);
  // Removed through the root object directly, so the document's map still holds Gone, and its name
  // appears in both boxes.
  ASSERT_EQ(root->DeleteProject(gone, 0), S_OK);
  EXPECT_EQ(doc.DeleteProject(gone), suite::KELA_E_NO_PROJECT);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Delete project 'Hall'?",
                                                "Error! Cannot delete project:\nProject 'Hall' is locked!",
                                                "Delete project 'Gone'?",
                                                "Error! Cannot delete project:\nProject 'Gone' not found!"}));
  EXPECT_TRUE(observer.heard.empty());
  // Gone is no longer in the store, having been deleted through the root; Hall stays.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Hall", "Office"}));
}

TEST_F(PrjMgrDoc, RenamingShowsWhyANameIsRefusedAndKeepsTheDialogOpen) {
  const GUID hall = rig.Create("Hall");
  doc.LoadProjects();
  doc.SelectProject(hall);
  observer.heard.clear();
  // Tries in order: a slash (invalid), a leading blank (invalid), "office" (taken by Office, since
  // case does not count), then "Foyer" (accepted). The status list therefore holds the empty
  // opening status plus three refusal texts.
  ui.renameTries = {"a/b", " Hall", "office", "Foyer"};
  EXPECT_EQ(doc.OnCommand(ID_PRJMGR_RENAME), S_OK);
  EXPECT_EQ(ui.renameStatus,
            (std::vector<std::string>{
                "", "The name is invalid! It holds '/'; a name holds none of / \\ : * ? \" < > |.",
                "The name is invalid! It begins or ends with a blank.", "The name is already in use!"}));
  EXPECT_EQ(observer.Kinds(), std::vector<std::uint32_t>{CLuventoEditPrjMgrUpdateInfo::kProjectListChanged});
  EXPECT_EQ(Names(), (std::vector<std::string>{"Foyer", "Office"}));

  // A task built directly on the root and Hall; Start loads the current stored name into the
  // field.
  CLuventoEditPrjMgrRenameTask task(doc.GetRootObject(), hall);
  task.Start();
  EXPECT_EQ(task.GetName(), "Foyer");
  EXPECT_FALSE(task.Commit("a/b"));
  // A refused name is not left in the field; the field gets the stored name back.
  EXPECT_EQ(task.GetName(), "Foyer") << "the field gets the old name back";
  auto lock = rig.LockElsewhere(hall);
  // While another holder has the lock, the rename is refused with the locked status.
  EXPECT_FALSE(task.Commit("Lobby"));
  EXPECT_EQ(task.GetStatus(), "The project is locked!") << "another editor has it open";
  lock->Unlock();
  ComPtr<IKelALuventoProjects> root;
  ASSERT_EQ(doc.GetRootObject().As(root), S_OK);
  ASSERT_EQ(root->DeleteProject(hall, 0), S_OK);
  // After the project has been deleted, the rename is refused with a not-found status.
  EXPECT_FALSE(task.Commit("Lobby"));
  EXPECT_EQ(task.GetStatus(), "Project not found!") << "deleted while the dialog was open";
}

TEST_F(PrjMgrDoc, TheRenameDialogOfAMissingProjectShowsWhyAndCannotBeConfirmed) {
  struct Case {
    ComPtr<IUnknown> root;
    GUID project;
    const char* status;
  };
  // An unknown id on a real root gives "Project not found!", while a missing root gives only
  // "Error". In both cases the name field and OK are disabled and every commit is refused.
  const Case cases[] = {
      {doc.GetRootObject(), CoCreateGuid(), "Project not found!"},
      {nullptr, rig.Office(), "Error"},
  };
  for (const Case& c : cases) {
    CLuventoEditPrjMgrRenameTask task(c.root, c.project);
    task.Start();
    EXPECT_EQ(task.GetStatus(), c.status);
    EXPECT_FALSE(task.IsNameEnabled());
    EXPECT_FALSE(task.IsOkEnabled());
    EXPECT_FALSE(task.Commit("Lobby"));
  }
}

TEST_F(PrjMgrDoc, CloseGoesThroughTheApplicationModel) {
  doc.SelectProject(rig.Office());
  // Office is open and the edit right is held, so Close passes its rule.
  ASSERT_EQ(doc.OnCommand(ID_PRJMGR_CLOSE), S_OK);
  EXPECT_FALSE(rig.main.doc.HasProject());
  EXPECT_EQ(doc.GetOpenProject(), GUID_NULL);
  // With no project open any more, Office counts as another project, so Open is enabled.
  EXPECT_TRUE(doc.IsCommandEnabled(ID_PRJMGR_OPEN)) << "the closed project can be opened again";
  EXPECT_FALSE(doc.IsCommandEnabled(ID_PRJMGR_CLOSE));
  EXPECT_EQ(ui.closes, 0) << "closing keeps the organizer";
}

}  // namespace
