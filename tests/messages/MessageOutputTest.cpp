#include <gtest/gtest.h>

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

struct RecordingLists : ILuventoMessageOutput {
  std::vector<std::string> luvento, system;
  void AddLuventoMessage(const std::string& text, COLORREF) override { luvento.push_back(text); }
  void AddSystemMessage(const std::string& text, COLORREF) override { system.push_back(text); }
};

class MessageOutputTest : public ::testing::Test {
 protected:
  MessageOutputTest() {
    store_.SetRoot(hive_);
    store_.SetPath("Morvanti", "KelC", std::string("KelLuventoEditor"));
  }
  std::uint32_t Stored(const char* value) { return store_.ReadNumber("Archives", value, 0xDEAD); }

  TempDir dir_;
  RegistryHive hive_{dir_.Path() / "user.reg", false};
  CRegistryAccess store_{false};
  ManualClock clock_;
};

}  // namespace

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
  CLuventoMessageOutput output(settings, [&] { return current; });
  RecordingLists lists;

  output.AddSystemMessage("before the frame", colours::kError);  // no frame, no archive: dropped
  output.SetLists(&lists);
  output.AddLuventoMessage("archiving off", colours::kTraffic);
  current = &archive;
  output.AddLuventoMessage("still off", colours::kTraffic);
  EXPECT_FALSE(archive.IsFileOpen());

  output.ToggleArchiving();
  EXPECT_TRUE(output.IsArchiving());
  EXPECT_EQ(Stored("ArchiveLuvento"), 1u);
  output.AddLuventoMessage("box line", colours::kTraffic);
  output.AddSystemMessage("system line", colours::kNormal);
  ASSERT_TRUE(archive.IsFileOpen());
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
