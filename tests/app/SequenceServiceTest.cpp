// Starting and stopping sequences by name through the "Start sequence" switch, the
// running list of the main document and the directory check at start.
#include <gtest/gtest.h>

#include "PlayerRig.h"

namespace {

using testing_support::PlayerRig;
using testing_support::TempDir;
using Lines = std::vector<std::string>;

// Two non-blank lines, so loading reports "2 entries loaded".
constexpr const char* kTwoSteps = "100;0;0;0;;;;;;2\n;;;;50;;;;;3\n";

class SequenceService : public ::testing::Test {
 protected:
  void SetUp() override { rig.WriteSequence("wheel", kTwoSteps); }
  PlayerRig rig;
  // `rig` is declared first, so it is built before this reference into it is taken.
  CLuventoInstallation& inst = rig.AddInstallation("http://127.0.0.1:9/box");
};

TEST_F(SequenceService, StartingLoadsReportsAndPlaysOnTheInstallation) {
  // The padding of spaces and a tab around the name is dropped, and "wheel" loads.
  EXPECT_TRUE(rig.WriteStartSwitch(inst, "  wheel \t", 1));
  EXPECT_EQ(rig.Texts(), (Lines{"Sequence '" + rig.PathOf("wheel") + "': 2 entries loaded",
                                "Sequence '" + rig.PathOf("wheel") + "' started"}));
  // Normal lines are black. Error lines are red, as the later cases show.
  for (const auto& line : rig.host.lines) EXPECT_EQ(line.colour, RGB(0, 0, 0));
  ASSERT_EQ(rig.doc.GetRunningSequenceCount(), 1);
  EXPECT_EQ(rig.doc.GetRunningSequenceAt(0)->GetInstallationGid(), inst.GetGid());
  EXPECT_TRUE(rig.doc.GetRunningSequenceAt(0)->IsRunning());
}

TEST_F(SequenceService, ASecondStartStopsTheFirstBeforeItStarts) {
  rig.WriteSequence("sub/warm", ";;;;;3000;;;;1\n");
  ASSERT_TRUE(rig.WriteStartSwitch(inst, "wheel", 1));
  rig.host.lines.clear();
  ASSERT_TRUE(rig.WriteStartSwitch(inst, "sub/warm", 1));
  // The new sequence loads before the old one is stopped, and both show up under the same
  // installation.
  EXPECT_EQ(rig.Texts(), (Lines{"Sequence '" + rig.PathOf("sub/warm") + "': 1 entries loaded",
                                "Sequence '" + rig.PathOf("wheel") + "' stopped",
                                "Sequence '" + rig.PathOf("sub/warm") + "' started"}));
  ASSERT_EQ(rig.doc.GetRunningSequenceCount(), 1);
  EXPECT_EQ(rig.doc.GetRunningSequenceAt(0)->GetFilePath(), rig.PathOf("sub/warm"));
}

TEST_F(SequenceService, WritingZeroStopsOnlyThatInstallationsSequence) {
  CLuventoInstallation& other = rig.AddInstallation("http://127.0.0.1:9/box");
  ASSERT_TRUE(rig.WriteStartSwitch(inst, "wheel", 1));
  ASSERT_TRUE(rig.WriteStartSwitch(other, "wheel", 1));
  rig.host.lines.clear();
  EXPECT_TRUE(rig.WriteStartSwitch(inst, "wheel", 0));
  // A second stop finds nothing to stop. It still returns true and writes no line.
  EXPECT_TRUE(rig.WriteStartSwitch(inst, "wheel", 0));  // nothing left to stop: silent
  EXPECT_EQ(rig.Texts(), (Lines{"Sequence '" + rig.PathOf("wheel") + "' stopped"}));
  ASSERT_EQ(rig.doc.GetRunningSequenceCount(), 1);
  EXPECT_EQ(rig.doc.GetRunningSequenceAt(0)->GetInstallationGid(), other.GetGid());
}

TEST_F(SequenceService, NothingLoadedNothingStarted) {
  // Blank lines, whitespace-only lines and the four-field line give no entry, so 0 entries are
  // loaded.
  rig.WriteSequence("empty", "\n  \n20;30;40;50\n");
  struct Case {
    const char* name;
    Lines texts;
    COLORREF colour;
  };
  // A blank name writes nothing at all, so its colour is never checked. A missing file and a
  // directory both give the red loading error. An empty sequence is reported in black but does not
  // start.
  const Case cases[] = {
      {"   ", {}, 0},
      {"empty", {"Sequence '" + rig.PathOf("empty") + "': 0 entries loaded"}, RGB(0, 0, 0)},
      {"missing", {"Error occurred while loading the sequence '" + rig.PathOf("missing") + "'!"}, RGB(255, 0, 0)},
      {"sub", {"Error occurred while loading the sequence '" + rig.PathOf("sub") + "'!"}, RGB(255, 0, 0)},
  };
  // "sub" is a directory, so loading it as a sequence fails.
  std::filesystem::create_directories(rig.SequenceDir() + "/sub");
  for (const Case& c : cases) {
    rig.host.lines.clear();
    EXPECT_FALSE(rig.WriteStartSwitch(inst, c.name, 1)) << c.name;
    EXPECT_EQ(rig.Texts(), c.texts) << c.name;
    for (const auto& line : rig.host.lines) EXPECT_EQ(line.colour, c.colour) << c.name;
  }
  EXPECT_EQ(rig.doc.GetRunningSequenceCount(), 0);
}

TEST_F(SequenceService, NamesLeadingOutOfTheDirectoryGetTheLoadingError) {
  rig.dir.Write("secret", "100;100;100;100;;;;;;1\n");
  // The link lies inside the sequence directory but points at a file outside it.
  std::filesystem::create_symlink("../secret", rig.SequenceDir() + "/link-out");
  // A relative escape, an absolute path and the link each get the same loading error as a missing
  // file.
  for (const std::string& name : {std::string("../secret"), (rig.dir.Path() / "secret").string(), std::string("link-out")}) {
    rig.host.lines.clear();
    EXPECT_FALSE(rig.WriteStartSwitch(inst, name, 1)) << name;
    EXPECT_EQ(rig.Texts(), Lines{"Error occurred while loading the sequence '" + rig.PathOf(name) + "'!"});
  }
  EXPECT_EQ(rig.doc.GetRunningSequenceCount(), 0);
}

TEST_F(SequenceService, WithoutDocumentOrDirectoryNothingHappens) {
  // Without a document, starting fails and stopping still reports true. Neither writes a line.
  rig.service.SetDocument(nullptr);
  EXPECT_FALSE(rig.service.StartSequence("wheel", inst.GetGid()));
  EXPECT_TRUE(rig.service.StopSequence(inst.GetGid()));
  // An empty directory name also refuses to start, and it writes no line either.
  CLuventoSequenceService noDirectory("", rig.host, rig.clock);
  noDirectory.SetDocument(&rig.doc);
  EXPECT_FALSE(noDirectory.StartSequence("wheel", inst.GetGid()));
  EXPECT_TRUE(rig.host.lines.empty());
}

TEST_F(SequenceService, ClosingReportsEveryRunningSequenceStopped) {
  rig.WriteSequence("a", kTwoSteps);
  rig.WriteSequence("b", kTwoSteps);
  for (const char* name : {"wheel", "a", "b"})
    ASSERT_TRUE(rig.WriteStartSwitch(rig.AddInstallation("http://127.0.0.1:9/box"), name, 1));
  rig.host.lines.clear();
  // Each running sequence is reported once, in the order the sequences were started.
  rig.doc.StopAllSequences();
  EXPECT_EQ(rig.Texts(), (Lines{"Sequence '" + rig.PathOf("wheel") + "' stopped",
                                "Sequence '" + rig.PathOf("a") + "' stopped",
                                "Sequence '" + rig.PathOf("b") + "' stopped"}));
  EXPECT_EQ(rig.doc.GetRunningSequenceCount(), 0);
}

TEST(SequenceDirectoryCheck, WarningsForEachUnusableDirectory) {
  TempDir dir;
  dir.Write("file", "");
  testing_support::RecordingBoxHost messages;
  struct Case {
    std::string directory;
    bool usable;
    std::string message;
  };
  const Case cases[] = {
      {dir.Str(), true, ""},
      {"", false, "Warning: The name of the sequence directory is empty!"},
      {dir.Str() + "/missing", false, "Warning: The sequence directory '" + dir.Str() + "/missing' not exist!."},
      {dir.Str() + "/file", false, "Warning: '" + dir.Str() + "/file' is no sequence directory."},
  };
  for (const Case& c : cases) {
    // The seeded "stale" shows that every call overwrites the message, and a usable directory
    // leaves it empty.
    std::string message = "stale";
    EXPECT_EQ(CLuventoSequenceService(c.directory, messages).CheckSequenceDirectory(message), c.usable);
    EXPECT_EQ(message, c.message);
  }
}

}  // namespace
