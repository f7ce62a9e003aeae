// 100,000 messages through the message archive, compared with writing the same lines to
// a plain file with one write() each, as the archive does (every line is on disk at
// once, nothing is held back). What the archive may add is the record, its number and
// the time text.
// Then one roll-over as the program makes it (a 1 MB text file, the default size, moved
// into the ZIP) into a ZIP that already holds LUVENTO_ARCHIVE_MB (default 300) megabytes,
// as weeks of a building's traffic leave it with no bound set, against the same roll-over
// into an empty ZIP. The roll-over runs on the program's main thread.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "messages/KelLuventoEditorMessage.h"
#include "messages/MessageArchive.h"
#include "messages/ZipArchiveWriter.h"
#include "platform/Clock.h"
#include "platform/StrPrintf.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kLines = 100000;
constexpr int kRounds = 5;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string TextFor(int i) { return StrPrintf("[http://192.168.1.20/cmd]: GET Room=3&Lightness=%d -> 200 OK", i % 101); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct ArchiveRun {
  double linesPerSecond;
  double zipSeconds;
};

ArchiveRun RunArchive(const fs::path& dir) {
  CMessageArchive archive(dir.string());
  archive.SetMaxFileSize(0xFFFFFFFFu);
  auto start = Clock::now();
  for (int i = 0; i < kLines; ++i) archive.ArchiveMessage(TextFor(i));
  double seconds = SecondsSince(start);
  start = Clock::now();
  archive.CloseArchiveFile();
  return {kLines / seconds, SecondsSince(start)};
}

double RunPlainFile(const fs::path& dir) {
  // The same lines, formatted beforehand: the peer only writes.
  std::vector<std::string> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    CKelLuventoEditorMessage m(static_cast<std::uint32_t>(i), TextFor(i), SystemClock::Instance());
    lines.push_back(StrPrintf("%u [%s]: ", m.GetNumber(), m.GetTimeText().c_str()) + m.GetText() + "\r\n");
  }
  std::string path = (dir / "plain.txt").string();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  auto start = Clock::now();
  for (const std::string& line : lines)
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::perror("write");
  double seconds = SecondsSince(start);
  close(fd);
  fs::remove(path);
  return kLines / seconds;
}

// Seconds to roll one 1 MB text file into the ZIP in dir.
double RollOver(const fs::path& dir) {
  CMessageArchive archive(dir.string());
  for (int i = 0; archive.IsFileOpen() ? fs::file_size(archive.GetCurrentPath()) < 1000000 : i == 0; ++i)
    archive.ArchiveMessage(TextFor(i));
  const auto start = Clock::now();
  archive.CloseArchiveFile();
  return SecondsSince(start);
}

// A ZIP of about `megabytes` in dir, its entries of 1 MB each; their content does not
// compress, so that the size is reached without writing ten times as much text first.
void GrowZip(const fs::path& dir, int megabytes) {
  std::mt19937 random(7);
  std::string block(1000000, '\0');
  CZipArchiveWriter zip;
  zip.Open((dir / "LuventoMessages.zip").string());
  for (int i = 0; i < megabytes; ++i) {
    for (char& c : block) c = static_cast<char>(random());
    const fs::path file = dir / ("filler" + std::to_string(i));
    std::ofstream(file, std::ios::binary) << block;
    zip.AddFile(file.string(), "LuventoArc" + std::to_string(i) + ".txt", 1700000000 + i);
  }
  zip.Flush();
  zip.Close();
  for (int i = 0; i < megabytes; ++i) fs::remove(dir / ("filler" + std::to_string(i)));
}

}  // namespace

int main() {
  testing_support::TempDir folder;
  const fs::path& dir = folder.Path();
  std::vector<double> ours, plain, zip;
  for (int round = 0; round < kRounds; ++round) {  // alternate, so both see the same machine state
    ArchiveRun run = RunArchive(dir);
    ours.push_back(run.linesPerSecond);
    zip.push_back(run.zipSeconds);
    plain.push_back(RunPlainFile(dir));
    fs::remove(dir / "LuventoMessages.zip");
  }
  double ratio = Median(ours) / Median(plain);
  std::printf("ArchiveMessage %9.0f lines/s   plain write() %9.0f lines/s   ratio %.3f (goal >= 0.5)   "
              "moving the %d-line file into the ZIP: %.3f s\n",
              Median(ours), Median(plain), ratio, kLines, Median(zip));

  const char* sizeSetting = std::getenv("LUVENTO_ARCHIVE_MB");
  const int megabytes = sizeSetting ? std::max(1, std::atoi(sizeSetting)) : 300;
  std::vector<double> intoEmpty, intoGrown;
  for (int round = 0; round < 3; ++round) {
    fs::remove(dir / "LuventoMessages.zip");
    intoEmpty.push_back(RollOver(dir));
  }
  fs::remove(dir / "LuventoMessages.zip");
  GrowZip(dir, megabytes);
  for (int round = 0; round < 3; ++round) intoGrown.push_back(RollOver(dir));
  const double rollRatio = Median(intoGrown) / Median(intoEmpty);
  std::printf("roll-over of a 1 MB file: into an empty ZIP %.0f ms   into a ZIP of %d MB %.0f ms   ratio %.1f "
              "(goal <= 2: %s)\n",
              1000 * Median(intoEmpty), megabytes, 1000 * Median(intoGrown), rollRatio,
              rollRatio <= 2 ? "met" : "MISSED, the ZIP writer rewrites the whole archive on every roll-over");
  return ratio >= 0.5 && rollRatio <= 2 ? 0 : 1;
}
