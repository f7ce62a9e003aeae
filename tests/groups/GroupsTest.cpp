// Groups that overlap and nest without cycles, scenes edited value by value, the file's
// lenient reading, and the one rule a group's state follows.
#include <gtest/gtest.h>

#include "RecordingBoxHost.h"
#include "groups/LuventoGroupBook.h"
#include "groups/LuventoGroupState.h"
#include "model/LuventoInstallation.h"

namespace {

// Exercises the group and scene model through CLuventoGroups, CLuventoScenes and the
// CLuventoGroupBook that holds both. Names are matched without regard to case, and groups hold
// installations and other groups, which ResolveInstallations flattens into a list without repeats.
// Each changing call returns an empty string on success or a sentence saying why nothing changed,
// and the tests compare that sentence whole or search it. The book's JSON is read back both intact
// and damaged, with each skipped part listed in a problems vector, and GroupStateOf folds member
// installations into one CLuventoGroupState.
const GUID kA = *GUID::Parse36("00000000-0000-0000-0000-00000000000a");
const GUID kB = *GUID::Parse36("00000000-0000-0000-0000-00000000000b");
const GUID kC = *GUID::Parse36("00000000-0000-0000-0000-00000000000c");

TEST(Groups, OverlappingAndNestedGroupsResolveToEachInstallationOnce) {
  CLuventoGroups groups;
  // The repeated kA is stored once, and the order of first appearance is kept, as the Find check
  // below shows.
  ASSERT_EQ(groups.Add({"Foyer", {kA, kB, kA}, {}}), "");
  ASSERT_EQ(groups.Add({"Stage", {kB, kC}, {}}), "");  // B is in both
  // The lowercase "foyer" is matched to the existing group and stored under that group's own
  // spelling.
  ASSERT_EQ(groups.Add({"Ground floor", {kC}, {"foyer", "Stage"}}), "");
  ASSERT_EQ(groups.Add({"Building", {}, {"Ground floor", "Foyer"}}), "");

  EXPECT_EQ(groups.Find("Foyer")->installations, (std::vector<GUID>{kA, kB}));
  EXPECT_EQ(groups.Find("GROUND FLOOR")->groups, (std::vector<std::string>{"Foyer", "Stage"}));  // stored names
  EXPECT_EQ(*groups.ResolveInstallations("Stage"), (std::vector<GUID>{kB, kC}));
  // A group's own installations come first, then each held group's in order, skipping any already
  // listed: kC, then Foyer's kA and kB, while Stage adds nothing new.
  EXPECT_EQ(*groups.ResolveInstallations("Ground floor"), (std::vector<GUID>{kC, kA, kB}));
  // Building has none of its own: Ground floor yields kC, kA, kB, and Foyer, reached a second
  // time, adds nothing.
  EXPECT_EQ(*groups.ResolveInstallations("Building"), (std::vector<GUID>{kC, kA, kB}));
  // An unknown name gives a result that tests false, not an empty list.
  EXPECT_FALSE(groups.ResolveInstallations("Cellar"));
}

TEST(Groups, ACycleIsRefusedWithThePathThatClosesIt) {
  struct Case {
    const char* what;
    CLuventoGroup change;
    const char* reason;
  };
  // Before each change the chain is C holds B and B holds A, so letting A hold C closes the
  // longest loop, reported as A > C > B > A.
  const Case cases[] = {
      {"itself", {"A", {}, {"A"}}, "\"A\" would hold itself: \"A\" > \"A\""},
      {"through one", {"A", {}, {"B"}}, "\"A\" would hold itself: \"A\" > \"B\" > \"A\""},
      {"through two", {"A", {}, {"C"}}, "\"A\" would hold itself: \"A\" > \"C\" > \"B\" > \"A\""},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh set, so a refused change cannot carry over into the next case.
    CLuventoGroups groups;
    ASSERT_EQ(groups.Add({"A", {kA}, {}}), "");
    ASSERT_EQ(groups.Add({"B", {kB}, {"A"}}), "");
    ASSERT_EQ(groups.Add({"C", {kC}, {"B"}}), "");
    const std::string problem = groups.Change(c.change);
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
    // A refused Change leaves the stored group exactly as it was.
    EXPECT_TRUE(groups.Find("A")->groups.empty()) << c.what;  // nothing changed
  }
  CLuventoGroups groups;
  // Add applies the same cycle check as Change, and a reference to an unknown group is refused
  // with an exact message.
  EXPECT_NE(groups.Add({"A", {}, {"A"}}).find("would hold itself"), std::string::npos);
  EXPECT_EQ(groups.Add({"A", {}, {"Nowhere"}}), "there is no group \"Nowhere\"");
}

TEST(Groups, NamesAreUniqueWithoutRegardToCaseAndARenameIsFollowed) {
  CLuventoGroupBook book;
  ASSERT_EQ(book.Groups().Add({"Foyer", {kA}, {}}), "");
  ASSERT_EQ(book.Groups().Add({"Floor", {}, {"Foyer"}}), "");
  // The scene names Foyer as its group, so the rename below must reach it as well.
  ASSERT_EQ(book.Scenes().Store({"Evening", "Foyer", 3000, {{kA, {{LuventoTypeLightness, 40}}, ""}}}), "");
  EXPECT_EQ(book.Groups().Add({"FOYER", {kB}, {}}), "there is already a group \"Foyer\"");
  // Renaming onto an existing name is refused whatever its case, and the message quotes the stored
  // spelling.
  EXPECT_EQ(book.RenameGroup("Floor", "foyer"), "there is already a group \"Foyer\"");
  EXPECT_EQ(book.Groups().Add({"", {}, {}}), "a group needs a name");
  EXPECT_EQ(book.Groups().Add({"Two\nlines", {}, {}}), "a group's name must be text on one line");

  // RenameGroup on the book, not on the groups alone, updates both the holding group Floor and the
  // scene Evening.
  ASSERT_EQ(book.RenameGroup("foyer", "Lobby"), "");
  EXPECT_EQ(book.Groups().Find("Floor")->groups, (std::vector<std::string>{"Lobby"}));
  EXPECT_EQ(book.Scenes().Find("Evening")->group, "Lobby");
  // A group another holds is not removed under it; once out, it goes.
  EXPECT_NE(book.Groups().Remove("Lobby").find("held by the group \"Floor\""), std::string::npos);
  // Clearing Floor's held groups releases Lobby; after that, a second Remove finds nothing to
  // remove.
  ASSERT_EQ(book.Groups().Change({"Floor", {kC}, {}}), "");
  EXPECT_EQ(book.Groups().Remove("Lobby"), "");
  EXPECT_EQ(book.Groups().Remove("Lobby"), "there is no group \"Lobby\"");
}

TEST(Scenes, AreEditedValueByValueRenamedAndRemoved) {
  CLuventoScenes scenes;
  ASSERT_EQ(scenes.Store({"Evening", "Foyer", 0, {{kA, {{LuventoTypeLightness, 40}}, ""}}}), "");
  // Scene names match without regard to case, and setting red adds to kA's existing values.
  ASSERT_EQ(scenes.SetValue("evening", kA, LuventoTypeRed, 80), "");
  // An installation not yet in the scene gets a new target, and SetSequence does the same for kC,
  // with a file name and no values.
  ASSERT_EQ(scenes.SetValue("Evening", kB, LuventoTypeLightness, 10), "");
  ASSERT_EQ(scenes.SetSequence("Evening", kC, "sunset.txt"), "");
  ASSERT_EQ(scenes.SetFade("Evening", 3000), "");
  const CLuventoScene* evening = scenes.Find("Evening");
  ASSERT_EQ(evening->targets.size(), 3u);
  // values is a map keyed by quantity, so the comparison does not depend on the order the values
  // were set in.
  EXPECT_EQ(evening->targets[0].values, (std::map<int, double>{{LuventoTypeRed, 80}, {LuventoTypeLightness, 40}}));
  EXPECT_EQ(evening->fadeMs, 3000u);

  // An installation left without anything to do leaves the scene.
  ASSERT_EQ(scenes.RemoveValue("Evening", kB, LuventoTypeLightness), "");
  EXPECT_EQ(scenes.Find("Evening")->targets.size(), 2u);
  // kB's target is gone, so removing the same value again reports an error.
  EXPECT_NE(scenes.RemoveValue("Evening", kB, LuventoTypeLightness), "");
  // Only the quantities named in the message may be stored, so a start-sequence value is refused.
  EXPECT_EQ(scenes.SetValue("Evening", kA, LuventoTypeStartSequence, 1),
            "a scene holds only red green blue white colortemp acv lightness x y ext");
  EXPECT_EQ(scenes.SetValue("Evening", kA, LuventoTypeRed, std::nan("")), "the value of red is not a number");
  // kMaxFadeMs is the longest fade accepted; one millisecond more is refused.
  EXPECT_EQ(scenes.SetFade("Evening", CLuventoScenes::kMaxFadeMs + 1), "a scene's fade lasts at most a day");

  ASSERT_EQ(scenes.Store({"Night", "", 0, {}}), "");
  EXPECT_EQ(scenes.Rename("Night", "EVENING"), "there is already a scene \"Evening\"");
  ASSERT_EQ(scenes.Rename("Night", "Late"), "");
  EXPECT_EQ(scenes.Remove("late"), "");
  EXPECT_EQ(scenes.Remove("Late"), "there is no scene \"Late\"");
  // RemoveInstallation returns the names of the scenes that held kA.
  EXPECT_EQ(scenes.RemoveInstallation(kA), (std::vector<std::string>{"Evening"}));
}

TEST(GroupBook, TheFileReadsBackAndWhatDoesNotFitIsLeftOutAndSaidSo) {
  CLuventoGroupBook book;
  ASSERT_EQ(book.Groups().Add({"Foyer", {kA, kB}, {}}), "");
  ASSERT_EQ(book.Groups().Add({"Floor", {kC}, {"Foyer"}}), "");
  ASSERT_EQ(
      book.Scenes().Store({"Evening", "Floor", 2500, {{kA, {{LuventoTypeX, 300}, {LuventoTypeY, 320}}, "a.txt"}}}), "");
  std::vector<std::string> problems;
  // Writing and reading back must lose nothing: there are no problems and the JSON comes out the
  // same.
  const CLuventoGroupBook back = CLuventoGroupBook::FromJson(book.ToJson(), problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(back.ToJson(), book.ToJson());

  // A group naming one written after it is kept; a cycle, a bad GUID, an unknown
  // quantity and a second scene of a name are left out, each with its reason.
  const nlohmann::json damaged = nlohmann::json::parse(R"({
    "groups": [
      {"name": "Floor", "installations": ["00000000-0000-0000-0000-00000000000c"], "groups": ["Foyer"]},
      {"name": "Foyer", "installations": ["00000000-0000-0000-0000-00000000000a", "nope"], "groups": []},
      {"name": "P", "installations": [], "groups": ["Q"]},
      {"name": "Q", "installations": [], "groups": ["P"]}],
    "scenes": [
      {"name": "Evening", "group": "Floor", "fadeMs": 1000,
       "targets": [{"installation": "00000000-0000-0000-0000-00000000000a", "values": {"lightness": 40, "warmth": 3}}]},
      {"name": "evening", "targets": []}]})");
  problems.clear();
  const CLuventoGroupBook read = CLuventoGroupBook::FromJson(damaged, problems);
  // Floor names Foyer before Foyer is listed, yet it resolves to kC and Foyer's kA, so held groups
  // are linked only after all groups are read. The "nope" entry is dropped.
  EXPECT_EQ(*read.Groups().ResolveInstallations("Floor"), (std::vector<GUID>{kC, kA}));
  EXPECT_EQ(read.Scenes().Find("Evening")->targets.at(0).values, (std::map<int, double>{{LuventoTypeLightness, 40}}));
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  // There are four problems: the bad GUID, a single one for the P and Q cycle, the unknown warmth
  // value and the second scene named evening.
  EXPECT_EQ(problems.size(), 4u) << all;
  EXPECT_NE(all.find("group \"Foyer\": an installation that is no GUID was left out"), std::string::npos) << all;
  EXPECT_NE(all.find("would hold itself"), std::string::npos) << all;
  EXPECT_NE(all.find("the value \"warmth\" was left out"), std::string::npos) << all;
  EXPECT_NE(all.find("scene \"evening\" was left out"), std::string::npos) << all;
}

// Installations connected on a transport that never sends: availability is what the box
// watch last learnt.
class GroupStateTest : public ::testing::Test {
 protected:
  // Each member is owned through a unique_ptr, so the returned reference stays valid when later
  // members grow the vector.
  CLuventoInstallation& Member(double lightness, double red, bool available) {
    auto inst = std::make_unique<CLuventoInstallation>(host_);
    inst->Connect();
    inst->GetDataPointByType(LuventoTypeLightness)->SetValue(lightness);
    inst->GetDataPointByType(LuventoTypeRed)->SetValue(red);
    inst->ShareBoxState(available);
    members_.push_back(std::move(inst));
    return *members_.back();
  }
  // GroupStateOf takes plain pointers, while the fixture keeps ownership of the installations.
  CLuventoGroupState State() {
    std::vector<const CLuventoInstallation*> members;
    for (const auto& m : members_) members.push_back(m.get());
    return GroupStateOf(members);
  }
  testing_support::RecordingBoxHost host_;
  std::vector<std::unique_ptr<CLuventoInstallation>> members_;
};

TEST_F(GroupStateTest, OnWhenAnyIsOnMixedWhenTheyDifferUnavailableOnlyWhenAllAre) {
  Member(40, 100, true);
  Member(40, 100, true);
  CLuventoGroupState agreed = State();
  // Two equal available members give an on, available state with their shared lightness and an
  // agreed colour.
  EXPECT_TRUE(agreed.on && agreed.available);
  EXPECT_EQ(agreed.lightness, 40);
  ASSERT_TRUE(agreed.colour);

  // One member changed on its own: lightness mixed, colour still agreed; then colour too.
  CLuventoInstallation& third = Member(0, 100, true);
  // One member that is on keeps the group on. Differing lightness leaves lightness empty, while an
  // equal red keeps colour set.
  CLuventoGroupState mixed = State();
  EXPECT_TRUE(mixed.on);
  EXPECT_FALSE(mixed.lightness);
  EXPECT_TRUE(mixed.colour);
  third.GetDataPointByType(LuventoTypeRed)->SetValue(20);
  EXPECT_FALSE(State().colour);

  // A dead member does not make the group mixed; all dead: unavailable.
  third.ShareBoxState(false);
  // The unavailable third member no longer counts, so the two remaining members agree on 40 again.
  EXPECT_EQ(State().lightness, 40);
  EXPECT_TRUE(State().available);
  for (auto& m : members_) m->ShareBoxState(false);
  EXPECT_FALSE(State().available);
  // members counts all three, even when none of them is available.
  EXPECT_EQ(State().members, 3);
}

TEST(GroupState, AGroupWhoseMembersAreAllOffIsOffAndOneWithoutMembersIsUnavailable) {
  testing_support::RecordingBoxHost host;
  CLuventoInstallation off(host);
  off.Connect();
  // A lone member that is off makes the group off, yet the group is still available.
  EXPECT_FALSE(GroupStateOf({&off}).on);
  EXPECT_TRUE(GroupStateOf({&off}).available);
  // With no members, the result equals a default-constructed state.
  EXPECT_EQ(GroupStateOf({}), CLuventoGroupState{});
}

}  // namespace
