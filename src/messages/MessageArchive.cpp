#include "messages/MessageArchive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "messages/ArchiveCounter.h"
#include "messages/KelLuventoEditorMessage.h"
#include "messages/ZipArchiveWriter.h"
#include "platform/WriteAll.h"
#include "platform/FileLock.h"
#include "platform/PathJoin.h"
#include "platform/StrPrintf.h"
#include "support/TraceSink.h"

namespace fs = std::filesystem;

namespace {

constexpr std::time_t kCheckIntervalSeconds = 300;
constexpr std::uint64_t kBytesPerMegabyte = 1000000;
constexpr int kMaxNameSuffix = 1000;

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

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "LuventoArc" + twelve digits, an optional "-N", ".txt".
bool IsArchiveTextName(std::string_view name) {
  constexpr std::string_view kPrefix = "LuventoArc", kSuffix = ".txt";
  if (name.size() < kPrefix.size() + 12 + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
      name.substr(name.size() - kSuffix.size()) != kSuffix)
    return false;
  std::string_view middle = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (!IsDigits(middle.substr(0, 12))) return false;
  return middle.size() == 12 || (middle[12] == '-' && IsDigits(middle.substr(13)));
}

// The ZIP writer writes "LuventoMessages.zip.XXXXXX" and renames it over the ZIP.
bool IsZipTemporaryName(std::string_view name) {
  constexpr std::string_view kPrefix = "LuventoMessages.zip.";
  return name.size() == kPrefix.size() + 6 && name.substr(0, kPrefix.size()) == kPrefix &&
         std::all_of(name.begin() + kPrefix.size(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::time_t ModifiedSeconds(const fs::path& file) {
  struct stat st {};
  return stat(file.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Held while a process writes the folder's ZIP, so that another process never takes its
// temporary file for a leftover. Never waited for: a writer that cannot have it writes
// anyway (as before), and a sweep that cannot have it waits for the next check.
class ZipFolderLock {
 public:
  explicit ZipFolderLock(const std::string& folder)
      : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        held_(fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0) {}
  ~ZipFolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  ZipFolderLock(const ZipFolderLock&) = delete;
  ZipFolderLock& operator=(const ZipFolderLock&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_;
  bool held_;
};

}  // namespace

CMessageArchive::CMessageArchive(std::string directory, const IClock& clock)
    : directory_(WithoutTrailingSeparators(std::move(directory))), clock_(clock) {}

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
      openFailure_ = path + ": " + std::strerror(errno);
      return false;
    }
    // The stand-in for opening with share-deny-write: other writers that ask are refused.
    flock(fd, LOCK_EX | LOCK_NB);
    fd_ = fd;
    fileEnd_ = 0;
    currentPath_ = path;
    checkTime_ = now;
    lastWrite_ = now;
    return true;
  }
  openFailure_ = directory_ + ": no free name for a text file of this second";
  return false;
}

void CMessageArchive::ArchiveMessage(const std::string& text) {
  if (!OpenArchiveFile()) {
    Lost(openFailure_);
    return;
  }
  CKelLuventoEditorMessage message(ArchiveCounter::Take(), text, clock_);
  if (auto failure = WriteLine(StrPrintf("%u [%s]: ", message.GetNumber(), message.GetTimeText().c_str()) +
                               message.GetText() + "\r\n")) {
    Lost(currentPath_ + ": " + *failure);
    return;
  }
  lastWrite_ = filetime::ToUnixSeconds(message.GetTime());
  if (lostMessages_ > 0) {
    reports_.push_back("Message archive: writing again into " + currentPath_ + "; " + std::to_string(lostMessages_) +
                       " messages were not archived");
    lostMessages_ = 0;
  }
}

void CMessageArchive::Lost(const std::string& reason) {
  if (lostMessages_++ > 0) return;
  reports_.push_back("Message archive: messages cannot be written (" + reason + "); they are counted until they can");
}

std::vector<std::string> CMessageArchive::TakeReports() { return std::exchange(reports_, {}); }

std::optional<std::string> CMessageArchive::WriteLine(const std::string& bytes) {
  const std::size_t done = WriteAll(fd_, bytes);
  if (done < bytes.size()) {
    const std::string reason = std::strerror(errno);
    // The part written is cut off again, and the next line starts where this one did.
    if (done > 0 && (ftruncate(fd_, fileEnd_) != 0 || lseek(fd_, fileEnd_, SEEK_SET) != fileEnd_)) {
      // The torn line stays; the count of lost messages still tells of it.
    }
    return reason;
  }
  fileEnd_ += static_cast<off_t>(done);
  return std::nullopt;
}

void CMessageArchive::CheckArchiveFile() {
  std::time_t now = NowSeconds();
  if (now < checkTime_ || now - checkTime_ <= kCheckIntervalSeconds) return;
  checkTime_ = now;
  TakeInLeftovers();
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
  // The file stays open (and locked) until it is in the ZIP, so that no other process
  // takes it for a leftover meanwhile.
  const int fd = fd_;
  fd_ = -1;
  std::string textFile = currentPath_;
  try {
    ZipFolderLock lock(directory_);
    MoveIntoZip(textFile, lastWrite_);
  } catch (...) {
    // Archiving never disturbs the program; the text file stays where it is.
    KelUtil::TraceCaughtException("Message archive: moving " + textFile + " into the ZIP");
  }
  close(fd);
}

void CMessageArchive::TakeInLeftovers() {
  std::vector<std::string> textFiles;
  std::vector<fs::path> temporaries;
  std::error_code ec;
  for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    if (IsArchiveTextName(name) && it->path().string() != currentPath_) textFiles.push_back(it->path().string());
    if (IsZipTemporaryName(name)) temporaries.push_back(it->path());
  }
  if (textFiles.empty() && temporaries.empty()) return;
  ZipFolderLock lock(directory_);
  if (!lock.Held()) return;  // another process writes the ZIP right now
  for (const fs::path& temporary : temporaries) fs::remove(temporary, ec);
  std::sort(textFiles.begin(), textFiles.end());  // the names sort by time
  for (const std::string& textFile : textFiles) {
    if (!CFileLock::IsFree(textFile)) continue;
    try {
      MoveIntoZip(textFile, ModifiedSeconds(textFile));
    } catch (...) {
      // As with any roll-over: what could not be taken in stays for the next check.
      KelUtil::TraceCaughtException("Message archive: taking in " + textFile);
    }
  }
}

std::string CMessageArchive::AddOnce(CZipArchiveWriter& zip, const std::string& textFile, std::time_t modified) {
  const fs::path path(textFile);
  std::string entry = path.filename().string();
  for (int attempt = 2; attempt <= kMaxNameSuffix + 1; ++attempt) {
    std::int64_t index = zip.Locate(entry);
    if (index < 0) {
      if (!zip.AddFile(textFile, entry, modified)) throw ZipError("cannot add " + entry);
      return entry;
    }
    switch (zip.CompareEntryWithFile(index, textFile)) {
      case ZipEntryMatch::Same: return entry;
      case ZipEntryMatch::StartOfFile: zip.ReplaceFile(index, textFile, modified); return entry;
      case ZipEntryMatch::Different: break;  // an earlier file of the same second
    }
    entry = path.stem().string() + "-" + std::to_string(attempt) + ".txt";
  }
  throw ZipError("no free entry name for " + textFile);
}

void CMessageArchive::MoveIntoZip(const std::string& textFile, std::time_t modified) {
  CZipArchiveWriter zip([this](const std::string& notice) { reports_.push_back(notice); });
  zip.Open(GetZipPath());
  std::string entry = AddOnce(zip, textFile, modified);
  // libzip reads the text file only when it writes the ZIP: delete it after that.
  zip.Flush();
  std::error_code ec;
  fs::remove(textFile, ec);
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
