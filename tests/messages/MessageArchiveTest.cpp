/*
 * Exercises CMessageArchive, which writes each message as a numbered, timed line to a text file in
 * a project folder and moves finished files into the folder's LuventoMessages.zip. A ManualClock
 * drives all times: a file is named after the second it opened, CheckArchiveFile rolls it over
 * only after five minutes and past a size bound, and CloseArchiveFile or destruction moves it into
 * the ZIP. The ZIP may be bounded by dropping its oldest entries. The last tests build or cause
 * the leftovers of killed archives and require the next first check to take every line in exactly
 * once.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <regex>

#include "KilledChild.h"
#include "MessagesTestSupport.h"
#include "messages/ArchiveCounter.h"
#include "messages/KelLuventoEditorMessage.h"
#include "messages/MessageArchive.h"
#include "messages/ZipArchiveWriter.h"
#include "platform/Clock.h"

namespace fs = std::filesystem;
using namespace messages_test;

namespace {

// FileTime counts kPerSecond units per second, so whole days are built from this constant rather
// than from milliseconds.
constexpr FileTime kSecond = filetime::kPerSecond;
constexpr FileTime kDay = 86400 * kSecond;

// Sorted paths of the .txt files directly in dir, used to show that no text file was left outside
// the ZIP.
std::vector<fs::path> TextFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Entry names in the order ReadZip returns them, which the tests treat as the ZIP's order.
std::vector<std::string> EntryNames(const fs::path& zip) {
  std::vector<std::string> names;
  for (const ZipEntry& e : ReadZip(zip)) names.push_back(e.name);
  return names;
}

class MessageArchiveTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // Every test starts at the same local time with 42 milliseconds, so file names and time texts
  // are fixed.
  ManualClock clock_{LocalTime(2025, 3, 3, 9, 5, 7, 42)};
  fs::path Zip() const { return dir_.Path() / "LuventoMessages.zip"; }
};

}  // namespace

TEST(KelLuventoEditorMessage, NumberAndTimeTexts) {
  ManualClock clock(LocalTime(2025, 3, 3, 9, 5, 7, 42));
  CKelLuventoEditorMessage first(1, "hello", clock);
  CKelLuventoEditorMessage big(123456, "x", clock, colours::kError);
  // Numbers are padded with zeros to four digits, and longer numbers are written whole.
  EXPECT_EQ(first.GetNumberText(), "0001");
  EXPECT_EQ(big.GetNumberText(), "123456");
  EXPECT_EQ(first.GetColour(), colours::kNormal);
  EXPECT_EQ(big.GetColour(), colours::kError);
  EXPECT_EQ(first.GetTime(), clock.Now());
  // The test runs in the C locale, whose "%x" is mm/dd/yy.
  EXPECT_EQ(first.GetTimeText(), "03/03/25 09:05:07:042");
}

TEST_F(MessageArchiveTest, NamesTheFileAfterItsSecondAndStoresItInTheZipWithoutFolder) {
  {
    // A folder given with a trailing slash gives the same path as one without, as the later
    // same-second tests show.
    CMessageArchive archive(dir_.Str() + "/", clock_);
    EXPECT_FALSE(archive.IsFileOpen());  // the first message makes the file
    archive.ArchiveMessage("first");
    ASSERT_TRUE(archive.IsFileOpen());
    // The name is the clock's second, written as two-digit year, month, day, hour, minute and
    // second.
    EXPECT_EQ(archive.GetCurrentPath(), dir_.Str() + "/LuventoArc250303090507.txt");
    clock_.AdvanceMs(1000);
  }  // the project closes one second later
  // Destruction moved the text file into the ZIP and deleted it from the folder.
  EXPECT_TRUE(TextFiles(dir_.Path()).empty());
  std::vector<ZipEntry> entries = ReadZip(Zip());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "LuventoArc250303090507.txt");
  EXPECT_NE(entries[0].content.find("first\r\n"), std::string::npos);
  // The entry carries the time of the file's last line (MS-DOS times step by two seconds).
  EXPECT_NEAR(static_cast<double>(entries[0].modified),
              static_cast<double>(filetime::ToUnixSeconds(LocalTime(2025, 3, 3, 9, 5, 7))), 1.0);
  // unzip is an outside program, so its absence fails the test here instead of silently skipping
  // the integrity check.
  ASSERT_TRUE(UnzipInstalled()) << "unzip is missing: run scripts/install-deps.sh";
  EXPECT_TRUE(UnzipTestPasses(Zip()));
}

// The messages name the boxes: the ZIP is the project folder's like its other files,
// whatever the umask lets through.
TEST_F(MessageArchiveTest, TheZipIsOnlyForTheProjectsUsers) {
  // Under umask 022 a plain new file would get read rights for everyone, so the expected modes
  // show that the archive sets them itself. The old umask is put back afterwards.
  const mode_t umask_before = ::umask(022);
  for (bool shared : {false, true}) {
    TempDir dir;
    if (shared) {
      // 02770 sets the set-group-ID bit and full rights for owner and group. In such a folder the
      // ZIP is shared with the group as 0660; otherwise it stays with its owner as 0600.
      ASSERT_EQ(::chmod(dir.Str().c_str(), 02770), 0);
    }
    {
      CMessageArchive archive(dir.Str(), clock_);
      archive.ArchiveMessage("first");
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir.Path() / "LuventoMessages.zip").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, shared ? 0660u : 0600u) << (shared ? "set-group-ID folder" : "private folder");
  }
  ::umask(umask_before);
}

TEST_F(MessageArchiveTest, WritesNumberedLinesWithWholeTexts) {
  CMessageArchive archive(dir_.Str(), clock_);
  std::string longText(300, 'L');
  longText += "\xC3\xA4 end";  // not cut, not escaped
  // ArchiveCounter is shared by all archives in the process, so the test reads its next number
  // instead of assuming one.
  std::uint32_t n = ArchiveCounter::Peek();
  archive.ArchiveMessage(longText);
  clock_.AdvanceMs(1500);
  archive.ArchiveMessage("second");
  std::string t1 = CKelLuventoEditorMessage::FormatTimeText(LocalTime(2025, 3, 3, 9, 5, 7, 42));
  // 1500 ms after 07.042 the second line's time reads 08.542. Each line is number, space,
  // bracketed time, colon, text and CRLF.
  std::string t2 = CKelLuventoEditorMessage::FormatTimeText(LocalTime(2025, 3, 3, 9, 5, 8, 542));
  // Each line is on disk at once: nothing is held back in a buffer of our own.
  EXPECT_EQ(ReadFile(archive.GetCurrentPath()), std::to_string(n) + " [" + t1 + "]: " + longText + "\r\n" +
                                                    std::to_string(n + 1) + " [" + t2 + "]: second\r\n");
  // Two lines use up two numbers.
  EXPECT_EQ(ArchiveCounter::Peek(), n + 2);
}

TEST_F(MessageArchiveTest, CounterRunsOnAcrossArchives) {
  std::uint32_t n = ArchiveCounter::Peek();
  {
    CMessageArchive first(dir_.Str(), clock_);
    first.ArchiveMessage("a");
  }
  TempDir other;
  CMessageArchive second(other.Str(), clock_);
  second.ArchiveMessage("b");
  // The second archive's first line starts with n + 1, the number after the one the first archive
  // used.
  EXPECT_EQ(ReadFile(second.GetCurrentPath()).substr(0, std::to_string(n + 1).size() + 1),
            std::to_string(n + 1) + " ");
}

TEST_F(MessageArchiveTest, CheckRollsOverOnlyALargeFileAfterMoreThanFiveMinutes) {
  struct Case {
    const char* name;
    std::int64_t seconds;   // since the file was opened
    bool oversized;
    bool rolled;
  } cases[] = {
      {"exactly 300 s", 300, true, false},
      {"301 s, too large", 301, true, true},
      {"301 s, small enough", 301, false, false},
      {"clock went back", -10, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ManualClock clock(LocalTime(2025, 3, 3, 9, 5, 7));
    CMessageArchive archive(dir.Str(), clock);
    // A 10-byte bound makes the single line oversized, while a million bytes keeps it small.
    archive.SetMaxFileSize(c.oversized ? 10 : 1000000);
    archive.ArchiveMessage("a line longer than ten bytes");
    std::string first = archive.GetCurrentPath();
    // Seconds become FileTime at 10,000,000 ticks each, and a negative offset sets the clock back.
    clock.Set(static_cast<FileTime>(static_cast<std::int64_t>(clock.Now()) + c.seconds * 10000000LL));
    archive.CheckArchiveFile();
    // Only a roll-over creates the ZIP and removes the first file, and it opens a new file at
    // once, so a file is open either way.
    EXPECT_EQ(fs::exists(dir.Path() / "LuventoMessages.zip"), c.rolled);
    EXPECT_EQ(fs::exists(first), !c.rolled);
    EXPECT_TRUE(archive.IsFileOpen());
    EXPECT_EQ(archive.GetCurrentPath() != first, c.rolled);
  }
}

TEST_F(MessageArchiveTest, CheckTimeRestartsWithEachCheck) {
  CMessageArchive archive(dir_.Str(), clock_);
  archive.ArchiveMessage("x");
  clock_.AdvanceMs(301 * 1000);
  archive.CheckArchiveFile();  // small file: stays, but the five minutes start again
  archive.SetMaxFileSize(1);
  clock_.AdvanceMs(200 * 1000);
  // Only 200 s have passed since the last check, so the now oversized file stays.
  archive.CheckArchiveFile();
  EXPECT_FALSE(fs::exists(Zip()));
  clock_.AdvanceMs(101 * 1000);
  // 301 s have now passed since the previous check, so the file rolls into the ZIP.
  archive.CheckArchiveFile();
  EXPECT_TRUE(fs::exists(Zip()));
}

TEST_F(MessageArchiveTest, WithoutBoundTheZipKeepsEveryFile) {
  CMessageArchive archive(dir_.Str(), clock_);
  for (int i = 0; i < 3; ++i) {
    // Each file holds 600,000 characters, and with no bound set, the three together keep the ZIP
    // above a million bytes.
    archive.ArchiveMessage(NoisyText(600000, i));
    archive.CloseArchiveFile();
    // A day forward gives each file a name of its own.
    clock_.Set(clock_.Now() + kDay);
  }
  EXPECT_EQ(ReadZip(Zip()).size(), 3u);
  EXPECT_GT(fs::file_size(Zip()), 1000000u);
}

TEST_F(MessageArchiveTest, SizeBoundDropsOldestEntriesFirstAndKeepsTheNewest) {
  CMessageArchive archive(dir_.Str(), clock_);
  archive.SetMaxArchiveSize(1);  // 1,000,000 bytes
  auto addFile = [&](std::size_t length, unsigned seed) {
    archive.ArchiveMessage(NoisyText(length, seed));
    std::string name = fs::path(archive.GetCurrentPath()).filename().string();
    clock_.AdvanceMs(3600 * 1000);  // closed an hour after its last line
    archive.CloseArchiveFile();
    clock_.Set(clock_.Now() + kDay);
    return name;
  };
  std::string a = addFile(500000, 1);  // about 375,000 bytes each in the ZIP
  std::string b = addFile(500000, 2);
  EXPECT_EQ(EntryNames(Zip()), (std::vector<std::string>{a, b}));
  // a, b and c together would pass a million bytes, so only a, the oldest, is dropped, and b and c
  // fit.
  std::string c = addFile(500000, 3);  // over the bound: the oldest alone goes
  EXPECT_EQ(EntryNames(Zip()), (std::vector<std::string>{b, c}));
  EXPECT_LT(fs::file_size(Zip()), 1000000u);
  // d alone exceeds the bound, so every older entry goes but the newest is still kept.
  std::string d = addFile(1600000, 4);  // larger than the bound by itself
  EXPECT_EQ(EntryNames(Zip()), (std::vector<std::string>{d}));
  EXPECT_GT(fs::file_size(Zip()), 1000000u);
  EXPECT_TRUE(TextFiles(dir_.Path()).empty());
  EXPECT_TRUE(UnzipTestPasses(Zip()));
}

TEST_F(MessageArchiveTest, FindOldestArchiveEntryTakesTheEarliestPastEntry) {
  // Entry times are set relative to the clock's present second, in Unix seconds.
  std::time_t now = filetime::ToUnixSeconds(clock_.Now());
  struct Case {
    const char* name;
    std::vector<std::time_t> offsets;  // entry times relative to now
    std::string keep;
    std::int64_t expected;
  } cases[] = {
      {"earliest wins", {-100, -500, -200}, "", 1},
      {"ties go to the lowest index", {-100, -500, -500}, "", 1},
      {"future and present entries never", {600, 0, 1}, "", -1},
      {"the kept entry is passed over", {-100, -500}, "e1", 0},
      {"empty ZIP", {}, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string source = (dir.Path() / "source.txt").string();
    std::ofstream(source) << "x";
    // Entries are written straight to the archive's ZIP path through a writer, so their times are
    // exactly the chosen ones.
    CMessageArchive archive(dir.Str(), clock_);
    CZipArchiveWriter zip;
    zip.Open(archive.GetZipPath());
    for (std::size_t i = 0; i < c.offsets.size(); ++i)
      ASSERT_TRUE(zip.AddFile(source, "e" + std::to_string(i), now + c.offsets[i]));
    zip.Flush();
    // The result is the index of the earliest entry strictly before now, skipping the entry named
    // keep. Ties go to the lowest index, and no match gives -1.
    EXPECT_EQ(archive.FindOldestArchiveEntry(zip, c.keep), c.expected);
  }
}

TEST_F(MessageArchiveTest, DamagedZipNeverLosesTheTextFile) {
  // Content that starts like a ZIP but is cut short, so it cannot be read as one.
  std::string damaged = "PK\x03\x04 this ZIP file was cut short";
  std::ofstream(Zip(), std::ios::binary) << damaged;
  CMessageArchive archive(dir_.Str(), clock_);
  archive.ArchiveMessage("kept");
  std::string first = archive.GetCurrentPath();
  archive.CloseArchiveFile();
  EXPECT_FALSE(archive.IsFileOpen());
  // The unreadable ZIP is left byte for byte, and the text file stays in the folder.
  EXPECT_EQ(ReadFile(Zip()), damaged);
  ASSERT_TRUE(fs::exists(first));
  // The next message opens a new file: in the same second it gets a suffix instead of
  // truncating the one left behind.
  archive.ArchiveMessage("next");
  EXPECT_EQ(archive.GetCurrentPath(), dir_.Str() + "/LuventoArc250303090507-2.txt");
  EXPECT_NE(ReadFile(first).find("kept"), std::string::npos);
}

TEST_F(MessageArchiveTest, TwoFilesOfTheSameSecondBothReachTheZip) {
  CMessageArchive archive(dir_.Str(), clock_);
  archive.ArchiveMessage("one");
  archive.CloseArchiveFile();  // archiving switched off and on again at once
  archive.ArchiveMessage("two");
  archive.CloseArchiveFile();
  std::vector<ZipEntry> entries = ReadZip(Zip());
  ASSERT_EQ(entries.size(), 2u);
  // A second file opened in the same second gets the -2 suffix, and both entries keep the order of
  // closing.
  EXPECT_EQ(entries[0].name, "LuventoArc250303090507.txt");
  EXPECT_EQ(entries[1].name, "LuventoArc250303090507-2.txt");
  EXPECT_NE(entries[0].content.find("one"), std::string::npos);
  EXPECT_NE(entries[1].content.find("two"), std::string::npos);
}

TEST_F(MessageArchiveTest, FolderThatCannotTakeTheFileLosesOnlyThoseMessages) {
  fs::path later = dir_.Path() / "project";
  // The project folder does not exist yet.
  CMessageArchive archive(later.string(), clock_);
  EXPECT_FALSE(archive.OpenArchiveFile());
  archive.ArchiveMessage("lost");
  EXPECT_FALSE(archive.IsFileOpen());
  archive.CloseArchiveFile();  // nothing open: nothing happens
  fs::create_directory(later);
  // Once the folder exists, the next message opens a file, and the earlier message is not written
  // late.
  archive.ArchiveMessage("kept");
  ASSERT_TRUE(archive.IsFileOpen());
  EXPECT_EQ(ReadFile(archive.GetCurrentPath()).find("lost"), std::string::npos);
}

namespace {

// Every line of every entry, with how often it occurs.
std::map<std::string, int> ZipLines(const fs::path& zip) {
  std::map<std::string, int> lines;
  for (const ZipEntry& e : ReadZip(zip)) {
    std::istringstream in(e.content);
    // getline splits only at \n, so each line keeps its trailing \r, which the expected strings
    // include.
    for (std::string line; std::getline(in, line);) ++lines[line];
  }
  return lines;
}

std::vector<std::string> Leftovers(const fs::path& dir) {
  // Everything in the folder except the ZIP, meaning what a check has not taken in.
  std::vector<std::string> names = FolderNames(dir);
  std::erase(names, "LuventoMessages.zip");
  return names;
}

}  // namespace

TEST_F(MessageArchiveTest, CheckTakesInWhatAKilledArchiveLeftBehind) {
  // The ZIP as a killed process may have left it, beside its text files.
  const std::string early = "0 [03/03/25 09:05:07:042]: early\r\n";
  const std::string copied = "1 [03/03/25 09:05:07:042]: copied before the kill\r\n";
  const std::string grown = "2 [03/03/25 09:05:07:042]: first part\r\n";
  {
    // The ZIP is built directly, so it holds three entries as a killed archive might have left
    // them.
    CZipArchiveWriter zip;
    zip.Open(Zip().string());
    const std::pair<std::string, std::string> entries[] = {
        {"LuventoArc250303090507.txt", early},
        {"LuventoArc250303090509.txt", copied},
        {"LuventoArc250303090511.txt", grown},
    };
    const std::time_t written = filetime::ToUnixSeconds(clock_.Now());
    for (const auto& [name, text] : entries)
      ASSERT_TRUE(zip.AddFile(dir_.Write("source-" + name, text).string(), name, written));
    zip.Close();
    // The source copies are removed, so only the files written below stand beside the ZIP.
    for (const auto& [name, text] : entries) fs::remove(dir_.Path() / ("source-" + name));
  }
  // The name matches the first entry but the text differs, so it must be kept as an entry of its
  // own.
  dir_.Write("LuventoArc250303090507.txt", "3 [..]: another file of the same second\r\n");
  dir_.Write("LuventoArc250303090509.txt", copied);                                     // already in the ZIP
  dir_.Write("LuventoArc250303090511.txt", grown + "4 [..]: written after\r\n");      // its start is in the ZIP
  dir_.Write("LuventoArc250303090513.txt", "5 [..]: never reached the ZIP\r\n");
  dir_.Write("LuventoMessages.zip.Xy12Ab", "half a ZIP");                               // the writer's temporary file
  dir_.Write("LuventoArc.txt", "not an archive file name");
  dir_.Write("LuventoMessages.zip.bak", "not the writer's");
  // A file another live archive still writes is left to it.
  fs::path held = dir_.Write("LuventoArc250303090515.txt", "6 [..]: still being written\r\n");
  // An exclusive flock held here stands for a live archive that still writes the file.
  int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);

  CMessageArchive archive(dir_.Str(), clock_);
  // A single check takes in every leftover it may.
  archive.CheckArchiveFile();

  // What stays is the name without a second, the locked file and the .bak the writer did not make;
  // the writer's temporary file is gone.
  EXPECT_EQ(Leftovers(dir_.Path()),
            (std::vector<std::string>{"LuventoArc.txt", "LuventoArc250303090515.txt", "LuventoMessages.zip.bak"}));
  std::map<std::string, int> lines = ZipLines(Zip());
  for (const char* line : {"0 [03/03/25 09:05:07:042]: early\r", "1 [03/03/25 09:05:07:042]: copied before the kill\r",
                           "2 [03/03/25 09:05:07:042]: first part\r", "3 [..]: another file of the same second\r",
                           "4 [..]: written after\r", "5 [..]: never reached the ZIP\r"})
    EXPECT_EQ(lines[line], 1) << line;
  // Six distinct lines, each once: the copied file and the grown entry added nothing twice.
  EXPECT_EQ(lines.size(), 6u);
  // Existing entries keep their places, the grown one now holding its whole text. The same-second
  // text arrives as -2, and both new files are appended.
  EXPECT_EQ(EntryNames(Zip()),
            (std::vector<std::string>{"LuventoArc250303090507.txt", "LuventoArc250303090509.txt",
                                      "LuventoArc250303090511.txt", "LuventoArc250303090507-2.txt",
                                      "LuventoArc250303090513.txt"}));
  // Closing the descriptor releases the lock.
  close(holder);
}

// Archives numbered lines, rolling each file over at once, until killed; reports each
// line on `report` once it is in the text file.
[[noreturn]] static void ArchiveUntilKilled(const std::string& dir, int round, int report) {
  // Each round starts a day later, so file names from different rounds never collide.
  ManualClock clock(LocalTime(2025, 3, 3, 9, 5, 7) + static_cast<FileTime>(round) * kDay);
  CMessageArchive archive(dir, clock);
  // A one-byte bound makes every check after 301 s roll the file over.
  archive.SetMaxFileSize(1);
  for (std::uint32_t i = 0; i < 100000; ++i) {
    archive.ArchiveMessage("round " + std::to_string(round) + " line " + std::to_string(i));
    // The number is reported only after ArchiveMessage returns, so each reported line is in a text
    // file; a failed pipe write ends the child with status 2.
    if (write(report, &i, sizeof i) != sizeof i) _exit(2);
    clock.AdvanceMs(301 * 1000);
    archive.CheckArchiveFile();
  }
  // _exit ends the child without running atexit handlers or static destructors.
  _exit(0);
}

TEST_F(MessageArchiveTest, KilledInTheMiddleOfRollOversEveryLineEndsInTheZipOnce) {
  // A fixed seed repeats the same line counts and kill moments on each run.
  std::mt19937 random(2024);
  const int kRounds = 20;
  std::vector<std::uint32_t> reported(kRounds, 0);  // lines known to be in a text file
  int roundsWithLeftovers = 0;
  for (int round = 0; round < kRounds; ++round) {
    testing_support::KilledChild child([&](int report) { ArchiveUntilKilled(dir_.Str(), round, report); });
    ASSERT_TRUE(child.Started());
    // Let it archive a few lines, then kill it at a random moment of the following ones.
    const std::uint32_t lines = 1 + random() % 10;
    std::uint32_t line = 0;
    for (std::uint32_t n = 0; n < lines; ++n)
      ASSERT_EQ(read(child.ReportFd(), &line, sizeof line), static_cast<ssize_t>(sizeof line));
    // The kill comes within 3 ms, at a random point among the lines that follow.
    ASSERT_TRUE(child.KillAfter(std::chrono::microseconds(random() % 3000)));
    reported[round] = line + 1;
    while (read(child.ReportFd(), &line, sizeof line) == static_cast<ssize_t>(sizeof line)) reported[round] = line + 1;
    // A round counts if its kill left anything besides the ZIP in the folder.
    if (!Leftovers(dir_.Path()).empty()) ++roundsWithLeftovers;
  }
  // Without such a round the restart below would have nothing to take in.
  EXPECT_GT(roundsWithLeftovers, 0) << "no kill fell where a file was outside the ZIP";

  // The restart: its first check takes everything in.
  CMessageArchive restarted(dir_.Str(), clock_);
  restarted.CheckArchiveFile();
  // Nothing but the ZIP remains in the folder.
  EXPECT_EQ(Leftovers(dir_.Path()), std::vector<std::string>{});
  std::map<std::string, int> lines = ZipLines(Zip());
  // The capture groups take the round and the line number from each line.
  const std::regex numbered(R"(\d+ \[[^\]]*\]: round (\d+) line (\d+)\r)");
  std::vector<std::uint32_t> highest(kRounds, 0);
  for (const auto& [line, count] : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, numbered)) << line;
    // Each line appears once, whichever file or entry brought it into the ZIP.
    EXPECT_EQ(count, 1) << line;
    int round = std::stoi(m[1]);
    std::uint32_t number = static_cast<std::uint32_t>(std::stoul(m[2]));
    // highest holds one more than the largest line number seen in each round.
    highest[round] = std::max(highest[round], number + 1);
  }
  for (int round = 0; round < kRounds; ++round) {
    // Every reported line is there, and at most the one being written when the kill came
    // besides.
    EXPECT_GE(highest[round], reported[round]) << "round " << round;
    EXPECT_LE(highest[round], reported[round] + 1) << "round " << round;
  }
  std::size_t total = 0;
  for (std::uint32_t h : highest) total += h;
  // Lines are unique, so equalling the sum of highest means every number from zero up to each
  // round's highest is present.
  EXPECT_EQ(lines.size(), total) << "a line is missing between the first and the last of a round";
}
