#include "messages/MessageArchive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "messages/ArchiveCounter.h"
#include "messages/KelLuventoEditorMessage.h"
#include "messages/ZipArchiveWriter.h"
#include "platform/StrPrintf.h"

namespace fs = std::filesystem;

namespace {

constexpr std::time_t kCheckIntervalSeconds = 300;
constexpr std::uint64_t kBytesPerMegabyte = 1000000;
constexpr int kMaxNameSuffix = 1000;

std::string StripTrailingSeparator(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

// "LuventoArc250303090507.txt", then "-2", "-3" ... for later files of the same second.
std::string TextFileName(const std::tm& tm, int attempt) {
  std::string name = StrPrintf("LuventoArc%02u%02u%02u%02u%02u%02u", static_cast<unsigned>(tm.tm_year % 100),
                               static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday),
                               static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                               static_cast<unsigned>(tm.tm_sec));
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".txt";
}

// ZIP entry times are local MS-DOS times with two-second steps; "now" is brought to the
// same base so that an entry written this very second never counts as older than now.
std::time_t ToZipTimeBase(std::time_t t) { return t - (t % 2); }

std::uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace

CMessageArchive::CMessageArchive(std::string directory, const IClock& clock)
    : directory_(StripTrailingSeparator(std::move(directory))), clock_(clock) {}

CMessageArchive::~CMessageArchive() { CloseArchiveFile(); }

std::string CMessageArchive::GetZipPath() const { return directory_ + "/LuventoMessages.zip"; }

std::time_t CMessageArchive::NowSeconds() const { return filetime::ToUnixSeconds(clock_.Now()); }

bool CMessageArchive::OpenArchiveFile() {
  if (IsFileOpen()) return true;
  std::time_t now = NowSeconds();
  std::tm tm{};
  localtime_r(&now, &tm);
  // Never truncate an earlier file of the same second: it may still wait for the ZIP.
  for (int attempt = 1; attempt <= kMaxNameSuffix; ++attempt) {
    std::string path = directory_ + "/" + TextFileName(tm, attempt);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // The stand-in for opening with share-deny-write: other writers that ask are refused.
    flock(fd, LOCK_EX | LOCK_NB);
    fd_ = fd;
    currentPath_ = path;
    checkTime_ = now;
    lastWrite_ = now;
    return true;
  }
  return false;
}

void CMessageArchive::ArchiveMessage(const std::string& text) {
  if (!OpenArchiveFile()) return;
  CKelLuventoEditorMessage message(ArchiveCounter::Take(), text, clock_);
  WriteAll(StrPrintf("%u [%s]: ", message.GetNumber(), message.GetTimeText().c_str()) + message.GetText() + "\r\n");
  lastWrite_ = filetime::ToUnixSeconds(message.GetTime());
}

void CMessageArchive::WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disk loses the line, not the program
    done += static_cast<std::size_t>(n);
  }
}

void CMessageArchive::CheckArchiveFile() {
  std::time_t now = NowSeconds();
  if (now < checkTime_ || now - checkTime_ <= kCheckIntervalSeconds) return;
  checkTime_ = now;
  if (!IsFileOpen()) return;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return;
  if (static_cast<std::uint64_t>(st.st_size) > maxFileSize_) {
    CloseArchiveFile();
    OpenArchiveFile();
  }
}

void CMessageArchive::CloseArchiveFile() {
  if (!IsFileOpen()) return;
  close(fd_);
  fd_ = -1;
  std::string textFile = currentPath_;
  try {
    MoveIntoZip(textFile, lastWrite_);
  } catch (...) {
    // Archiving never disturbs the program; the text file stays where it is.
  }
}

void CMessageArchive::MoveIntoZip(const std::string& textFile, std::time_t modified) {
  CZipArchiveWriter zip;
  zip.Open(GetZipPath());
  std::string entry = fs::path(textFile).filename().string();
  // A file of the same second may have gone into the ZIP before: keep both.
  for (int attempt = 2; zip.HasEntry(entry) && attempt <= kMaxNameSuffix; ++attempt)
    entry = fs::path(textFile).stem().string() + "-" + std::to_string(attempt) + ".txt";
  bool added = zip.AddFile(textFile, entry, modified);
  // libzip reads the text file only when it writes the ZIP: delete it after that.
  zip.Flush();
  if (added) {
    std::error_code ec;
    fs::remove(textFile, ec);
  }
  TrimZip(zip, entry);
  zip.Close();
}

void CMessageArchive::TrimZip(CZipArchiveWriter& zip, const std::string& keep) const {
  if (maxArchiveSize_ == 0) return;
  const std::uint64_t bound = static_cast<std::uint64_t>(maxArchiveSize_) * kBytesPerMegabyte;
  while (FileSize(GetZipPath()) >= bound) {
    std::int64_t oldest = FindOldestArchiveEntry(zip, keep);
    if (oldest < 0) return;
    zip.Delete(oldest);
    zip.Flush();
  }
}

std::int64_t CMessageArchive::FindOldestArchiveEntry(CZipArchiveWriter& zip, const std::string& keep) const {
  std::time_t candidate = ToZipTimeBase(NowSeconds());
  std::int64_t result = -1;
  std::int64_t count = zip.EntryCount();
  for (std::int64_t i = 0; i < count; ++i) {
    std::optional<ZipEntryHeader> header = zip.ReadHeader(i);
    if (!header || header->isFolder || header->name == keep) continue;
    if (header->modified < candidate) {
      candidate = header->modified;
      result = i;
    }
  }
  return result;
}
