/*
 * Checks CRegistryAccess and CKelRegistry. CRegistryAccess reads and writes numbers and text in a
 * section under a path fixed by the first SetPath, inside a RegistryHive kept in a file.
 * CKelRegistry opens one key of a hive loaded from a .reg file, reads text from it, and records
 * the size, type and result of the last read. Each test works in a temporary folder of its own.
 * Access objects built with true act read-only: they read, but their writes fail and create no
 * keys.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "platform/RegistryHive.h"
#include "support/KelRegistry.h"
#include "support/RegistryAccess.h"

namespace fs = std::filesystem;

namespace {

// The members depend on declaration order: temp_ is built first, then dir_ from it, then the hive
// file inside dir_.
class SettingsStore : public ::testing::Test {
 protected:
  testing_support::TempDir temp_;
  fs::path dir_ = temp_.Path();
  RegistryHive user_{dir_ / "user.reg", false};
};

TEST_F(SettingsStore, WithoutPathReadsGiveDefaultsAndNothingIsWritten) {
  // With no SetPath yet, reads fall back to their defaults, writes return false, and the hive file
  // is never created.
  CRegistryAccess store(false);
  store.SetRoot(user_);
  EXPECT_EQ(store.ReadNumber("Settings", "Version", 7), 7u);
  EXPECT_EQ(store.ReadText("Settings", "App", "dflt"), "dflt");
  EXPECT_FALSE(store.WriteNumber("Settings", "Version", 1));
  EXPECT_FALSE(fs::exists(dir_ / "user.reg"));
}

TEST_F(SettingsStore, WritesAndReadsUnderTheProductPath) {
  CRegistryAccess store(false);
  store.SetRoot(user_);
  store.SetPath("Morvanti", "KelC", std::string("KelLuventoEditor"));
  store.SetPath("Other", "Product");  // ignored: the first path stays
  EXPECT_TRUE(store.WriteNumber("Archives", "MaxArchiveSize", 10));
  EXPECT_TRUE(store.WriteText("Luvento Settings", std::string_view("CmdR"), std::string_view("R")));
  EXPECT_EQ(store.ReadNumber("Archives", "MaxArchiveSize", 0), 10u);
  EXPECT_EQ(store.ReadText("Luvento Settings", "CmdR", "x"), "R");
  RegistryValue v;
  // The three SetPath parts and the section are joined under Software with backslashes.
  EXPECT_EQ(user_.QueryValue("Software\\Morvanti\\KelC\\KelLuventoEditor\\Archives", "MaxArchiveSize", v),
            ERROR_SUCCESS);
  // The type is not examined: a text read as a number gives its first bytes when they fit.
  EXPECT_TRUE(store.WriteText("Luvento Settings", std::string_view("Short"), std::string_view("A")));
  // The text "A" gives 0x41 and "R" gives 0x52. "Lightness" has nine bytes, too many for the
  // number, so the default 9 comes back. A number read as text gives the text default.
  EXPECT_EQ(store.ReadNumber("Luvento Settings", "Short", 9), 0x41u);
  EXPECT_EQ(store.ReadNumber("Luvento Settings", "CmdR", 9), 0x52u);
  EXPECT_TRUE(store.WriteText("Luvento Settings", std::string_view("Long"), std::string_view("Lightness")));
  EXPECT_EQ(store.ReadNumber("Luvento Settings", "Long", 9), 9u);
  EXPECT_EQ(store.ReadText("Archives", "MaxArchiveSize", "dflt"), "dflt");
}

TEST_F(SettingsStore, WriteTextWithoutNameOrTextDeletes) {
  CRegistryAccess store(false);
  store.SetRoot(user_);
  store.SetPath("Morvanti", "KelC");
  ASSERT_TRUE(store.WriteText("Sec", std::string_view("a"), std::string_view("1")));
  ASSERT_TRUE(store.WriteText("Sec", std::string_view("b"), std::string_view("2")));
  // A missing text deletes one value. A missing name as well deletes the whole section key.
  EXPECT_TRUE(store.WriteText("Sec", std::string_view("a"), std::nullopt));
  EXPECT_EQ(store.ReadText("Sec", "a", "gone"), "gone");
  EXPECT_EQ(store.ReadText("Sec", "b", "gone"), "2");
  EXPECT_TRUE(store.WriteText("Sec", std::nullopt, std::nullopt));
  EXPECT_FALSE(user_.KeyExists("Software\\Morvanti\\KelC\\Sec"));

  ASSERT_TRUE(store.WriteNumber("Parent\\Child", "x", 1));
  // WriteText returns false and keeps the section while it still has a subkey.
  EXPECT_FALSE(store.WriteText("Parent", std::nullopt, std::nullopt)) << "a section with subkeys stays";
  EXPECT_EQ(store.ReadNumber("Parent\\Child", "x", 0), 1u);
}

TEST_F(SettingsStore, ReadOnlyStoreNeverCreatesKeys) {
  CRegistryAccess writer(false);
  writer.SetRoot(user_);
  writer.SetPath("Morvanti", "KelC");
  ASSERT_TRUE(writer.WriteNumber("Present", "x", 5));

  CRegistryAccess reader(true);
  reader.SetRoot(user_);
  reader.SetPath("Morvanti", "KelC");
  EXPECT_EQ(reader.ReadNumber("Present", "x", 0), 5u);
  // The read-only reader gives the default for a missing section and refuses the write without
  // creating the key.
  EXPECT_EQ(reader.ReadNumber("Missing", "x", 3), 3u);
  EXPECT_FALSE(reader.WriteNumber("Missing", "x", 1));
  EXPECT_FALSE(user_.KeyExists("Software\\Morvanti\\KelC\\Missing"));
}

TEST_F(SettingsStore, KelRegistryOpensAndReads) {
  {
    std::ofstream(dir_ / "machine.reg") << "[SOFTWARE\\Morvanti\\KelC\\KelStation\\Paths]\n\"Data\"=\"/srv/data\"\n"
                                           "\"Empty\"=\"\"\n\"Num\"=dword:00000004\n";
  }
  RegistryHive machine(dir_ / "machine.reg", true);
  KelUtil::CKelRegistry reg(machine, true);
  EXPECT_EQ(reg.ReadText("Data"), "");  // nothing open yet
  // The trailing backslash is accepted. LastSize 10 is the nine characters of /srv/data plus one
  // byte.
  ASSERT_TRUE(reg.Open("SOFTWARE\\Morvanti\\KelC\\KelStation\\Paths\\"));
  EXPECT_EQ(reg.ReadText("Data"), "/srv/data");
  EXPECT_EQ(reg.LastSize(), 10u);
  EXPECT_FALSE(reg.Open("SOFTWARE\\Nothing"));
  EXPECT_EQ(reg.ReadText("Data"), "/srv/data") << "the previous key stays open";
  EXPECT_EQ(reg.ReadText("Empty"), "");
  // A dword value read as text gives an empty string, yet LastType still records its type. A
  // missing value sets LastResult to ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(reg.ReadText("Num"), "");
  EXPECT_EQ(reg.LastType(), RegistryValue::Type::Dword);
  EXPECT_EQ(reg.ReadText("Missing"), "");
  EXPECT_EQ(reg.LastResult(), ERROR_FILE_NOT_FOUND);

  KelUtil::CKelRegistry full(machine, false);
  EXPECT_FALSE(full.Open("SOFTWARE\\Morvanti")) << "full access to a read-only hive is refused";
}

}  // namespace
