// The archive's ZIP file written in place: an added entry rewrites only the file's end,
// and the journal of the old end puts it back after a process died while writing it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>
#include <regex>

#include "FullFileSystem.h"
#include "KilledChild.h"
#include "MessagesTestSupport.h"
#include "messages/ZipArchiveWriter.h"
#include "messages/ZipFileSource.h"

namespace fs = std::filesystem;
using namespace messages_test;

namespace {

class ZipInPlace : public ::testing::Test {
 protected:
  fs::path Zip() const { return dir_.Path() / "LuventoMessages.zip"; }
  // A text file of `size` bytes that deflate cannot shrink much.
  fs::path TextFile(const std::string& name, std::size_t size, unsigned seed) {
    return dir_.Write(name, NoisyText(size, seed));
  }
  void Add(const std::string& entry, std::size_t size, unsigned seed) { AddTo(Zip(), entry, size, seed); }
  void AddTo(const fs::path& zipPath, const std::string& entry, std::size_t size, unsigned seed) {
    const fs::path file = TextFile("in.txt", size, seed);
    CZipArchiveWriter zip;
    zip.Open(zipPath.string());
    ASSERT_TRUE(zip.AddFile(file.string(), entry, 1700000000));
    zip.Close();
  }
  static ino_t Inode(const fs::path& file) {
    struct stat st {};
    stat(file.c_str(), &st);
    return st.st_ino;
  }
  std::vector<std::string> FolderNames() const { return messages_test::FolderNames(dir_.Path()); }

  TempDir dir_;
};

}  // namespace

TEST_F(ZipInPlace, AnAddedEntryRewritesOnlyTheEndADeletionTheWholeFile) {
  Add("LuventoArc1.txt", 200000, 1);
  Add("LuventoArc2.txt", 200000, 2);
  const std::string before = ReadFile(Zip());
  const ino_t inode = Inode(Zip());

  Add("LuventoArc3.txt", 200000, 3);
  const std::string after = ReadFile(Zip());
  EXPECT_EQ(Inode(Zip()), inode) << "written in place";
  // Everything up to the old central directory (well under a kilobyte for two entries)
  // stays as it was.
  EXPECT_EQ(after.compare(0, before.size() - 1024, before, 0, before.size() - 1024), 0);
  EXPECT_EQ(ReadZip(Zip()).size(), 3u);
  ASSERT_TRUE(UnzipInstalled());
  EXPECT_TRUE(UnzipTestPasses(Zip()));
  fs::remove(dir_.Path() / "in.txt");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"LuventoMessages.zip"}) << "no journal or temporary file left";

  {
    CZipArchiveWriter zip;
    zip.Open(Zip().string());
    zip.Delete(0);
    zip.Close();
  }
  EXPECT_NE(Inode(Zip()), inode) << "a deletion writes a new file";
  EXPECT_EQ(ReadZip(Zip()).size(), 2u);
  EXPECT_TRUE(UnzipTestPasses(Zip()));
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"LuventoMessages.zip"});
}

// What a process leaves that died while it copied a new end over the old one: the journal
// of the old end, the file's end half overwritten. The next open puts the old end back.
TEST_F(ZipInPlace, AJournalLeftBehindPutsTheOldEndBack) {
  Add("LuventoArc1.txt", 100000, 1);
  Add("LuventoArc2.txt", 100000, 2);
  fs::remove(dir_.Path() / "in.txt");
  const std::string before = ReadFile(Zip());
  const CZipTailJournal journal(Zip().string());
  ASSERT_EQ(journal.Keep(before.size() - 600), std::nullopt);
  {
    std::fstream zip(Zip(), std::ios::in | std::ios::out | std::ios::binary);
    zip.seekp(static_cast<std::streamoff>(before.size() - 600));
    zip << std::string(5000, 'x');  // half a new entry, longer than the old end
  }
  ASSERT_NE(ReadFile(Zip()), before);

  CZipArchiveWriter zip;
  zip.Open(Zip().string());
  EXPECT_EQ(zip.EntryCount(), 2);
  zip.Close();
  EXPECT_EQ(ReadFile(Zip()), before);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"LuventoMessages.zip"});
}

// A journal that does not belong to the ZIP as it is now is never applied: the ZIP stays
// byte for byte what it is, and the journal is set aside under a name of its own and told
// of once. The first case is a ZIP restored from a backup after a crash, which the journal
// used to cut back to the crashed ZIP's length.
TEST_F(ZipInPlace, AJournalThatDoesNotBelongToTheZipIsSetAsideAndTheZipLeftAsItIs) {
  const fs::path backup = dir_.Path() / "backup.zip";
  const auto makeBackup = [&] {
    fs::remove(backup);
    for (unsigned i = 1; i <= 5; ++i) AddTo(backup, "LuventoArc0" + std::to_string(i) + ".txt", 60000, 100 + i);
  };
  const auto journalPath = [&] { return CZipTailJournal(Zip().string()).Path(); };
  struct Case {
    const char* what;
    std::function<void()> change;  // what happens between the crash and the next open
    const char* reason;
  };
  const Case cases[] = {
      {"a backup renamed over the ZIP",
       [&] {
         makeBackup();
         fs::rename(backup, Zip());
       },
       "it was written for another file"},
      {"a backup copied into the same file",
       [&] {
         makeBackup();
         const ino_t inode = Inode(Zip());
         std::ofstream(Zip(), std::ios::binary | std::ios::trunc) << ReadFile(backup);
         ASSERT_EQ(Inode(Zip()), inode);
       },
       "the part of the ZIP before the journal's tail has changed"},
      {"the ZIP cut short in the same file", [&] { fs::resize_file(Zip(), 1000); },
       "the ZIP is shorter than the part before the journal's tail"},
      {"a journal of an earlier version, which does not name its file",
       [&] {
         // Magic, offset, length, then the tail: all such a journal held.
         const std::string zip = ReadFile(Zip());
         const std::uint64_t offset = zip.size() - 600, length = 600;
         std::string old = "KELZTAIL";
         old.append(reinterpret_cast<const char*>(&offset), 8).append(reinterpret_cast<const char*>(&length), 8);
         std::ofstream(journalPath(), std::ios::binary | std::ios::trunc) << old + zip.substr(offset);
       },
       "an older journal that does not name its file"},
      {"a journal cut short", [&] { fs::resize_file(journalPath(), 30); }, "it is damaged"},
      {"the ZIP removed", [&] { fs::remove(Zip()); }, "the ZIP is gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : FolderNames()) fs::remove(dir_.Path() / name);
    for (unsigned i = 1; i <= 3; ++i) Add("LuventoArc" + std::to_string(i) + ".txt", 60000, i);
    // A commit kept the end and was killed before it wrote anything over it.
    ASSERT_EQ(CZipTailJournal(Zip().string()).Keep(fs::file_size(Zip()) - 600), std::nullopt);
    c.change();
    const bool zipThere = fs::exists(Zip());
    const std::string zipBefore = zipThere ? ReadFile(Zip()) : "";
    const std::string journalBefore = ReadFile(journalPath());

    const CZipTailJournal::Outcome outcome = CZipTailJournal(Zip().string()).RestoreIfLeft();
    EXPECT_EQ(outcome.failure, std::nullopt);
    ASSERT_EQ(fs::exists(Zip()), zipThere);
    // Compared whole; a mismatch of some hundred kilobytes is not worth printing.
    EXPECT_TRUE((zipThere ? ReadFile(Zip()) : "") == zipBefore) << "the ZIP is left as it is";
    EXPECT_FALSE(fs::exists(journalPath()));
    std::vector<std::string> setAside;
    for (const std::string& name : FolderNames())
      if (name.starts_with("LuventoMessages.zip.journal.")) setAside.push_back(name);
    ASSERT_EQ(setAside.size(), 1u);
    EXPECT_TRUE(std::regex_match(setAside[0], std::regex(R"(LuventoMessages\.zip\.journal\.foreign-\d{8}-\d{6})")))
        << setAside[0];
    EXPECT_TRUE(ReadFile(dir_.Path() / setAside[0]) == journalBefore) << "kept whole";
    ASSERT_TRUE(outcome.setAside.has_value());
    EXPECT_NE(outcome.setAside->find(c.reason), std::string::npos) << *outcome.setAside;
    EXPECT_NE(outcome.setAside->find((dir_.Path() / setAside[0]).string()), std::string::npos) << *outcome.setAside;
  }
}

// A writer killed at random moments while it adds entries: every entry it finished is in
// the ZIP afterwards, and the ZIP is whole.
TEST_F(ZipInPlace, KilledWhileAddingEveryFinishedEntryStaysAndTheZipIsWhole) {
  std::mt19937 random(11);
  int finished = 0;  // entries the killed writers reported done, all rounds together
  for (int round = 0; round < 12; ++round) {
    const fs::path text = TextFile("round" + std::to_string(round) + ".txt", 1000000, static_cast<unsigned>(round));
    testing_support::KilledChild child([&](int report) {
      for (int n = 0;; ++n) {
        CZipArchiveWriter zip;
        zip.Open(Zip().string());
        zip.AddFile(text.string(), "LuventoArc" + std::to_string(round) + "-" + std::to_string(n) + ".txt", 1700000000);
        zip.Close();
        if (write(report, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(1);
      }
    });
    ASSERT_TRUE(child.Started());
    int n = -1;
    ASSERT_EQ(read(child.ReportFd(), &n, sizeof n), static_cast<ssize_t>(sizeof n));
    ASSERT_TRUE(child.KillAfter(std::chrono::microseconds(random() % 20000)));
    while (read(child.ReportFd(), &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
    }
    finished += n + 1;
  }
  CZipArchiveWriter zip;
  zip.Open(Zip().string());
  const std::int64_t entries = zip.EntryCount();
  zip.Close();
  // Each round may have finished one more entry than it could report.
  EXPECT_GE(entries, finished);
  EXPECT_LE(entries, finished + 12);
  EXPECT_FALSE(fs::exists(CZipTailJournal(Zip().string()).Path()));
  EXPECT_TRUE(UnzipTestPasses(Zip()));
}

// A full disk while an entry is added: the add fails and says why, the ZIP stays as it
// was and whole, nothing is left beside it; with room again the same add goes through.
TEST_F(ZipInPlace, AFullDiskLeavesTheZipAsItWasUntilThereIsRoom) {
  const fs::path folder = dir_.Path() / "project";
  fs::create_directories(folder);
  const fs::path zipPath = folder / "LuventoMessages.zip";
  const fs::path text = TextFile("in.txt", 10000, 1);  // the full disk's mount is small
  const auto add = [&](const std::string& entry) {
    CZipArchiveWriter zip;
    zip.Open(zipPath.string());
    zip.AddFile(text.string(), entry, 1700000000);
    zip.Close();
  };
  add("LuventoArc1.txt");
  const std::string before = ReadFile(zipPath);
  std::vector<std::string> left;
  {
    testing_support::FullFileSystem full(folder);
    EXPECT_THROW(add("LuventoArc2.txt"), ZipError);
    left = messages_test::FolderNames(folder);
    std::erase(left, ".filler");  // the full disk's own
    EXPECT_EQ(ReadFile(zipPath), before);
    full.MakeRoom();
    add("LuventoArc2.txt");
    EXPECT_EQ(ReadZip(zipPath).size(), 2u);
  }
  EXPECT_EQ(left, std::vector<std::string>{"LuventoMessages.zip"});
}
