#include "messages/ZipFileSource.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

constexpr char kJournalMagic[8] = {'K', 'E', 'L', 'Z', 'T', 'A', 'I', 'L'};
constexpr std::size_t kJournalHeader = 24;  // magic, offset, length

std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAllAt(int fd, const char* data, std::size_t length, std::uint64_t at) {
  while (length > 0) {
    const ssize_t n = pwrite(fd, data, length, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Copies length bytes; false (errno set) on a read or write failure or a short file.
bool CopyRange(int from, std::uint64_t fromAt, int to, std::uint64_t toAt, std::uint64_t length) {
  std::array<char, 1 << 16> buffer;
  while (length > 0) {
    const ssize_t n = pread(from, buffer.data(), std::min<std::uint64_t>(length, buffer.size()), static_cast<off_t>(fromAt));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    if (!WriteAllAt(to, buffer.data(), static_cast<std::size_t>(n), toAt)) return false;
    fromAt += static_cast<std::uint64_t>(n);
    toAt += static_cast<std::uint64_t>(n);
    length -= static_cast<std::uint64_t>(n);
  }
  return true;
}

// "<path>.XXXXXX" (the name the archive knows as the ZIP writer's temporary file), new,
// with the ZIP's mode or, for a new ZIP, what the umask leaves of 0666.
int CreateTemporary(const std::string& path, std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = path + ".";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    struct stat original {};
    if (fd >= 0 && stat(path.c_str(), &original) == 0) fchmod(fd, original.st_mode & 07777);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

std::uint64_t Number(const char* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// --- The source ------------------------------------------------------------------------

struct ZipFileSource {
  std::string path;
  zip_error_t error{};
  int readFd = -1;
  zip_uint64_t readAt = 0;
  // While writing: the temporary file holds the bytes from `kept` on (all of the file
  // when nothing is kept).
  int writeFd = -1;
  std::string writePath;
  bool cloning = false;
  zip_uint64_t kept = 0;
  zip_uint64_t writeAt = 0, writeEnd = 0;

  zip_int64_t Fail(int zipError, int systemError = 0) {
    zip_error_set(&error, zipError, systemError);
    return -1;
  }
  zip_int64_t FailAndDrop(int zipError, int systemError) {
    DropWrite();
    return Fail(zipError, systemError);
  }
  void DropWrite() {
    if (writeFd >= 0) close(writeFd);
    writeFd = -1;
    if (!writePath.empty()) unlink(writePath.c_str());
    writePath.clear();
  }
  zip_int64_t BeginWrite(bool keepStart, zip_uint64_t offset) {
    DropWrite();
    writeFd = CreateTemporary(path, writePath);
    if (writeFd < 0) return Fail(ZIP_ER_TMPOPEN, errno);
    cloning = keepStart;
    kept = keepStart ? offset : 0;
    writeAt = writeEnd = kept;
    return 0;
  }
  zip_int64_t Commit() {
    // A commit that fails leaves nothing beside the ZIP.
    if (fsync(writeFd) != 0) return FailAndDrop(ZIP_ER_WRITE, errno);
    if (!cloning) {
      if (rename(writePath.c_str(), path.c_str()) != 0) return FailAndDrop(ZIP_ER_RENAME, errno);
      writePath.clear();
      DropWrite();
      SyncFolder(fs::path(path).parent_path());
      return 0;
    }
    const int zipFd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (zipFd < 0) return FailAndDrop(ZIP_ER_OPEN, errno);
    // Another writer of this ZIP (there should be none) commits before or after this one,
    // never into the middle of its copy.
    flock(zipFd, LOCK_EX);
    const CZipTailJournal journal(path);
    if (journal.Keep(kept)) {
      const int keepError = errno;
      close(zipFd);
      return FailAndDrop(ZIP_ER_WRITE, keepError);
    }
    const bool copied = CopyRange(writeFd, 0, zipFd, kept, writeEnd - kept) &&
                        ftruncate(zipFd, static_cast<off_t>(writeEnd)) == 0 && fsync(zipFd) == 0;
    const int copyError = errno;
    close(zipFd);
    if (!copied) {
      // The old tail goes back at once; when even that fails, the next open does it.
      journal.RestoreIfLeft();
      return FailAndDrop(ZIP_ER_WRITE, copyError);
    }
    journal.Discard();
    DropWrite();
    return 0;
  }

  zip_int64_t Call(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_BEGIN_WRITE_CLONING);
      case ZIP_SOURCE_OPEN:
        readFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        readAt = 0;
        return readFd < 0 ? Fail(ZIP_ER_OPEN, errno) : 0;
      case ZIP_SOURCE_READ: {
        for (;;) {
          const ssize_t n = pread(readFd, data, length, static_cast<off_t>(readAt));
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return Fail(ZIP_ER_READ, errno);
          readAt += static_cast<zip_uint64_t>(n);
          return n;
        }
      }
      case ZIP_SOURCE_CLOSE:
        if (readFd >= 0) close(readFd);
        readFd = -1;
        return 0;
      case ZIP_SOURCE_SEEK: {
        struct stat st {};
        if (fstat(readFd, &st) != 0) return Fail(ZIP_ER_SEEK, errno);
        const zip_int64_t at = zip_source_seek_compute_offset(readAt, static_cast<zip_uint64_t>(st.st_size), data, length, &error);
        if (at < 0) return -1;
        readAt = static_cast<zip_uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(readAt);
      case ZIP_SOURCE_STAT: {
        struct stat st {};
        // A missing file is what zip_open's ZIP_CREATE takes for "make a new archive".
        if (stat(path.c_str(), &st) != 0) return Fail(ZIP_ER_READ, errno);
        auto* out = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
        if (!out) return -1;
        zip_stat_init(out);
        out->size = static_cast<zip_uint64_t>(st.st_size);
        out->mtime = st.st_mtime;
        out->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&error, data, length);
      case ZIP_SOURCE_BEGIN_WRITE: return BeginWrite(false, 0);
      // The length carries the offset of the start to keep.
      case ZIP_SOURCE_BEGIN_WRITE_CLONING: return BeginWrite(true, length);
      case ZIP_SOURCE_WRITE: {
        if (!WriteAllAt(writeFd, static_cast<const char*>(data), length, writeAt - kept)) return Fail(ZIP_ER_WRITE, errno);
        writeAt += length;
        writeEnd = std::max(writeEnd, writeAt);
        return static_cast<zip_int64_t>(length);
      }
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at = zip_source_seek_compute_offset(writeAt, writeEnd, data, length, &error);
        if (at < 0) return -1;
        if (static_cast<zip_uint64_t>(at) < kept) return Fail(ZIP_ER_SEEK, EINVAL);  // the kept start is not written
        writeAt = static_cast<zip_uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(writeAt);
      case ZIP_SOURCE_COMMIT_WRITE: return Commit();
      case ZIP_SOURCE_ROLLBACK_WRITE: DropWrite(); return 0;
      case ZIP_SOURCE_REMOVE:
        if (unlink(path.c_str()) != 0 && errno != ENOENT) return Fail(ZIP_ER_REMOVE, errno);
        return 0;
      case ZIP_SOURCE_FREE:
        if (readFd >= 0) close(readFd);
        DropWrite();
        zip_error_fini(&error);
        delete this;
        return 0;
      default: return Fail(ZIP_ER_OPNOTSUPP);
    }
  }
};

zip_int64_t CallSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  return static_cast<ZipFileSource*>(state)->Call(data, length, command);
}

}  // namespace

zip_source* OpenZipFileSource(const std::string& path, zip_error* error) {
  auto* state = new ZipFileSource;
  state->path = path;
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function_create(&CallSource, state, error);
  if (!source) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

// --- The journal -----------------------------------------------------------------------

std::optional<std::string> CZipTailJournal::Keep(std::uint64_t offset) const {
  const int zipFd = open(zipPath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (zipFd < 0) return Failure("cannot read " + zipPath_);
  struct stat st {};
  std::string temporary;
  int fd = -1;
  std::optional<std::string> failure;
  if (fstat(zipFd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < offset) {
    failure = "cannot keep the end of " + zipPath_;
  } else if ((fd = CreateTemporary(zipPath_, temporary)) < 0) {
    failure = Failure("cannot make a journal beside " + zipPath_);
  } else {
    const std::uint64_t length = static_cast<std::uint64_t>(st.st_size) - offset;
    char header[kJournalHeader];
    std::memcpy(header, kJournalMagic, 8);
    std::memcpy(header + 8, &offset, 8);
    std::memcpy(header + 16, &length, 8);
    if (!WriteAllAt(fd, header, sizeof header, 0) || !CopyRange(zipFd, offset, fd, kJournalHeader, length) ||
        fsync(fd) != 0 || rename(temporary.c_str(), Path().c_str()) != 0)
      failure = Failure("cannot write the journal " + Path());
  }
  const int error = errno;
  if (fd >= 0) close(fd);
  if (failure && !temporary.empty()) unlink(temporary.c_str());
  close(zipFd);
  if (!failure) SyncFolder(fs::path(zipPath_).parent_path());
  errno = error;
  return failure;
}

void CZipTailJournal::Discard() const {
  // Gone for good before the caller deletes what the ZIP now holds: a journal the disk
  // still had after a crash would put the old tail back over the new one.
  unlink(Path().c_str());
  SyncFolder(fs::path(zipPath_).parent_path());
}

std::optional<std::string> CZipTailJournal::RestoreIfLeft() const {
  const int fd = open(Path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::nullopt : std::optional(Failure("cannot read " + Path()));
  char header[kJournalHeader];
  struct stat st {};
  if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) || fstat(fd, &st) != 0 ||
      std::memcmp(header, kJournalMagic, 8) != 0 ||
      static_cast<std::uint64_t>(st.st_size) != kJournalHeader + Number(header + 16)) {
    // Only a complete journal is ever renamed into place: this one is not ours to apply.
    close(fd);
    Discard();
    return "the journal " + Path() + " is damaged; removed without restoring";
  }
  const std::uint64_t offset = Number(header + 8), length = Number(header + 16);
  const int zipFd = open(zipPath_.c_str(), O_WRONLY | O_CLOEXEC);
  if (zipFd < 0 && errno == ENOENT) {  // the ZIP was removed since: nothing to put back
    close(fd);
    Discard();
    return std::nullopt;
  }
  const bool restored = zipFd >= 0 && CopyRange(fd, kJournalHeader, zipFd, offset, length) &&
                        ftruncate(zipFd, static_cast<off_t>(offset + length)) == 0 && fsync(zipFd) == 0;
  std::optional<std::string> failure;
  if (!restored) failure = Failure("cannot restore " + zipPath_ + " from " + Path());  // the journal stays
  if (zipFd >= 0) close(zipFd);
  close(fd);
  if (!failure) Discard();
  return failure;
}
