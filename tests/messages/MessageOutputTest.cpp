/*
 * Checks how the archive settings are read from a registry hive and written back, and how the
 * message output sends lines to the window's lists and to the current document's archive. Each
 * test gets a fresh temporary folder with its own registry file and a manual clock. The output is
 * given the archive through a callback rather than a fixed pointer, so a test can change which
 * archive is current between calls. The list sink is attached later with SetLists. The last test
 * fills the disk and checks that lost lines are counted and reported.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "FullFileSystem.h"
#include "MessagesTestSupport.h"
#include "messages/LuventoArchiveSettings.h"
#include "messages/LuventoMessageOutput.h"
#include "messages/MessageArchive.h"
#include "platform/Clock.h"
#include "platform/RegistryHive.h"
#include "support/RegistryAccess.h"

namespace fs = std::filesystem;
using namespace messages_test;

namespace {

// Keeps every text in arrival order so a test can compare whole sequences; only system lines also
// keep their colour, and the colour of Luvento lines is ignored.
struct RecordingLists : ILuventoMessageOutput {
  std::vector<std::string> luvento, system;
  std::vector<COLORREF> systemColours;
  void AddLuventoMessage(const std::string& text, COLORREF) override { luvento.push_back(text); }
  void AddSystemMessage(const std::string& text, COLORREF colour) override {
    system.push_back(text);
    systemColours.push_back(colour);
  }
};

class MessageOutputTest : public ::testing::Test {
 protected:
  // The hive must be set as root and the key path chosen before any settings Read, since every
  // "Archives" value is read and written under this path.
  MessageOutputTest() {
    store_.SetRoot(hive_);
    store_.SetPath("Morvanti", "KelC", std::string("KelLuventoEditor"));
  }
  // The default 0xDEAD differs from every value a test expects, so a match also proves the value
  // was actually written to the hive.
  std::uint32_t Stored(const char* value) { return store_.ReadNumber("Archives", value, 0xDEAD); }

  // Declared before hive_ because hive_ takes its file path from it, and members are built in
  // declaration order.
  TempDir dir_;
  RegistryHive hive_{dir_.Path() / "user.reg", false};
  CRegistryAccess store_{false};
  ManualClock clock_;
};

}  // namespace

// An empty hive gives archiving off, a file limit of 1000000 and an archive limit of 0, and Read
// stores those same values, so the hive holds them afterwards.
TEST_F(MessageOutputTest, SettingsTakeDefaultsAndWriteThemBack) {
  CLuventoArchiveSettings settings;
  settings.Read(store_);
  EXPECT_FALSE(settings.IsArchiveOn());
  EXPECT_EQ(settings.GetMaxFileSize(), 1000000u);
  EXPECT_EQ(settings.GetMaxArchiveSize(), 0u);
  EXPECT_EQ(Stored("ArchiveLuvento"), 0u);
  EXPECT_EQ(Stored("MaxFileSize"), 1000000u);
  EXPECT_EQ(Stored("MaxArchiveSize[MB]"), 0u);
}

// A stored 7 reads as on and is written back as 1, while the archive size of 25 comes through
// unchanged.
TEST_F(MessageOutputTest, AnyNonZeroFlagCountsAsOnAndIsWrittenBackAsOne) {
  store_.WriteNumber("Archives", "ArchiveLuvento", 7);
  store_.WriteNumber("Archives", "MaxArchiveSize[MB]", 25);
  CLuventoArchiveSettings settings;
  settings.Read(store_);
  EXPECT_TRUE(settings.IsArchiveOn());
  EXPECT_EQ(settings.GetMaxArchiveSize(), 25u);
  EXPECT_EQ(Stored("ArchiveLuvento"), 1u);
}

TEST_F(MessageOutputTest, MessagesReachTheArchiveOnlyWhileArchivingIsOn) {
  CLuventoArchiveSettings settings;
  settings.Read(store_);
  CMessageArchive archive(dir_.Str(), clock_);
  CMessageArchive* current = nullptr;  // no document yet
  // The lambda captures current by reference, so the assignment below is seen by the output
  // without building it again.
  CLuventoMessageOutput output(settings, [&] { return current; });
  RecordingLists lists;

  output.AddSystemMessage("before the frame", colours::kError);  // no frame, no archive: dropped
  // From here lines reach the lists even while archiving is off, as "archiving off" and "still
  // off" in the list check show.
  output.SetLists(&lists);
  output.AddLuventoMessage("archiving off", colours::kTraffic);
  current = &archive;
  output.AddLuventoMessage("still off", colours::kTraffic);
  // Having an archive is not enough: no file is opened until archiving is switched on.
  EXPECT_FALSE(archive.IsFileOpen());

  // Toggling also stores the new state at once, 1 here and 0 on the second toggle.
  output.ToggleArchiving();
  EXPECT_TRUE(output.IsArchiving());
  EXPECT_EQ(Stored("ArchiveLuvento"), 1u);
  output.AddLuventoMessage("box line", colours::kTraffic);
  output.AddSystemMessage("system line", colours::kNormal);
  ASSERT_TRUE(archive.IsFileOpen());
  // The file is read while still open and must already hold both lines, each ending "]: text\r\n".
  std::string text = ReadFile(archive.GetCurrentPath());
  EXPECT_NE(text.find("]: box line\r\n"), std::string::npos);
  EXPECT_NE(text.find("]: system line\r\n"), std::string::npos);
  EXPECT_EQ(lists.luvento, (std::vector<std::string>{"archiving off", "still off", "box line"}));
  EXPECT_EQ(lists.system, (std::vector<std::string>{"system line"}));

  // Switching off puts the file written so far into the ZIP.
  output.ToggleArchiving();
  EXPECT_EQ(Stored("ArchiveLuvento"), 0u);
  EXPECT_FALSE(archive.IsFileOpen());
  EXPECT_EQ(ReadZip(archive.GetZipPath()).size(), 1u);
  output.AddLuventoMessage("off again", colours::kTraffic);
  EXPECT_FALSE(archive.IsFileOpen());
}

// A full disk loses archived messages, never silently and never by halves: one red line
// when the loss starts, one with the count when the archive writes again, and every line
// in the file whole. What the file holds and what was counted add up to what was sent.
TEST_F(MessageOutputTest, MessagesAFullDiskLosesAreCountedAndReported) {
  CLuventoArchiveSettings settings;
  settings.Read(store_);
  const fs::path folder = dir_.Path() / "project";
  fs::create_directory(folder);
  CMessageArchive archive(folder.string(), clock_);
  CLuventoMessageOutput output(settings, [&] { return &archive; });
  RecordingLists lists;
  output.SetLists(&lists);
  output.ToggleArchiving();

  testing_support::FullFileSystem full(folder);
  const int sent = 20;
  // Twenty lines, each "line N" followed by 100 dots, are sent while no room is left.
  for (int i = 0; i < sent; ++i) output.AddLuventoMessage("line " + std::to_string(i) + std::string(100, '.'), colours::kTraffic);
  // Only the start of the loss raises a red system line; later failures in the same loss add none.
  ASSERT_EQ(lists.system.size(), 1u) << "said once";
  EXPECT_EQ(lists.systemColours[0], colours::kError);
  EXPECT_TRUE(lists.system[0].starts_with("Message archive: messages cannot be written (" + folder.string() + "/"))
      << lists.system[0];
  const std::string path = archive.GetCurrentPath();
  // std::getline splits on '\n', so each "\r\n" line is counted once.
  const std::size_t keptBefore = [&] {
    std::istringstream in(ReadFile(path));
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }();

  full.MakeRoom();
  output.AddLuventoMessage("after", colours::kTraffic);
  ASSERT_EQ(lists.system.size(), 2u);
  std::smatch count;
  ASSERT_TRUE(std::regex_match(lists.system[1], count,
                               std::regex("Message archive: writing again into (.*); ([0-9]+) messages were not archived")))
      << lists.system[1];
  EXPECT_EQ(count[1].str(), path);
  // The loss's own red line was archived in turn, so it was lost and counted too.
  EXPECT_EQ(keptBefore + std::stoul(count[2]), static_cast<std::size_t>(sent) + 1);

  std::istringstream in(ReadFile(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // A whole line is a number, a bracketed stamp, ": ", the text, and the '\r' that getline leaves;
  // a line cut short by the full disk fails this pattern.
  const std::regex whole(R"([0-9]+ \[[^\]]+\]: .*\r)");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, whole)) << "a torn line: " << line;
  ASSERT_GE(lines.size(), 2u);
  // The "after" line must come just before the "writing again" notice, so the notice is archived
  // after the message that ended the loss.
  EXPECT_NE(lines[lines.size() - 2].find("]: after"), std::string::npos);
  EXPECT_NE(lines.back().find("]: Message archive: writing again"), std::string::npos);
}
