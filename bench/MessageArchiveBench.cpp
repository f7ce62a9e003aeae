// 100,000 messages through the message archive, compared with writing the same lines to
// a plain file with one write() each, as the archive does (every line is on disk at
// once, nothing is held back). What the archive may add is the record, its number and
// the time text.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "messages/KelLuventoEditorMessage.h"
#include "messages/MessageArchive.h"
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
  return ratio >= 0.5 ? 0 : 1;
}
