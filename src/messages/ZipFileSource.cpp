#include "messages/ZipFileSource.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/AtomicFile.h"
#include "platform/FileTime.h"

namespace {

namespace fs = std::filesystem;

// Magic, then the ZIP's device and inode, the size of the part kept and its hash, the
// length of the tail that follows.
constexpr char kJournalMagic[8] = {'K', 'E', 'L', 'Z', 'T', 'A', 'I', '2'};
constexpr std::size_t kJournalHeader = 48;
// Journals of earlier versions: magic, offset, length, and no word of the file they
// belong to.
constexpr char kUnnamedJournalMagic[8] = {'K', 'E', 'L', 'Z', 'T', 'A', 'I', 'L'};
// The hash covers this much of the kept part's start and of its end: enough to tell one
// ZIP from another, without reading a ZIP of hundreds of megabytes on every commit.
constexpr std::uint64_t kHashedWindow = 64 * 1024;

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
// with the ZIP's mode or, for a new ZIP, the mode of the project folder's other files
// (0600, 0660 in a shared set-group-ID folder): the messages name the boxes.
int CreateTemporary(const std::string& path, std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = path + ".";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0) fchmod(fd, SecretFileModeFor(path));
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

void PutNumber(char* bytes, std::uint64_t value) { std::memcpy(bytes, &value, sizeof value); }

// CRC-32 of the first and the last kHashedWindow bytes of the file's first `kept` bytes
// (all of them when there are fewer); none (errno set) when they cannot be read.
std::optional<std::uint64_t> KeptPartHash(int fd, std::uint64_t kept) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto add = [&](std::uint64_t at, std::uint64_t end) {
    std::array<unsigned char, 1 << 16> buffer;
    while (at < end) {
      const ssize_t n =
          pread(fd, buffer.data(), std::min<std::uint64_t>(end - at, buffer.size()), static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return false;
      }
      crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
      at += static_cast<std::uint64_t>(n);
    }
    return true;
  };
  const std::uint64_t headEnd = std::min(kept, kHashedWindow);
  const std::uint64_t tailStart = std::max(headEnd, kept > kHashedWindow ? kept - kHashedWindow : 0);
  if (!add(0, headEnd) || !add(tailStart, kept)) return std::nullopt;
  return crc;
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
    // Gone while the lock is held: an open in another process waits for it and must not
    // find the journal of a commit that succeeded.
    if (copied) journal.Discard();
    close(zipFd);
    if (!copied) {
      // The old tail goes back at once; when even that fails, the next open does it (the
      // commit's failure is what the caller hears of).
      journal.RestoreIfLeft();
      return FailAndDrop(ZIP_ER_WRITE, copyError);
    }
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
  std::optional<std::uint64_t> hash;
  if (fstat(zipFd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < offset) {
    failure = "cannot keep the end of " + zipPath_;
  } else if (!(hash = KeptPartHash(zipFd, offset))) {
    failure = Failure("cannot read " + zipPath_);
  } else if ((fd = CreateTemporary(zipPath_, temporary)) < 0) {
    failure = Failure("cannot make a journal beside " + zipPath_);
  } else {
    const std::uint64_t length = static_cast<std::uint64_t>(st.st_size) - offset;
    char header[kJournalHeader];
    std::memcpy(header, kJournalMagic, 8);
    PutNumber(header + 8, static_cast<std::uint64_t>(st.st_dev));
    PutNumber(header + 16, static_cast<std::uint64_t>(st.st_ino));
    PutNumber(header + 24, offset);
    PutNumber(header + 32, *hash);
    PutNumber(header + 40, length);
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

CZipTailJournal::Outcome CZipTailJournal::RestoreIfLeft() const {
  // The lock a commit holds while it overwrites the tail: once it is ours, a journal
  // still there belongs to no live commit.
  const int zipFd = open(zipPath_.c_str(), O_RDWR | O_CLOEXEC);
  const int zipOpenError = errno;
  if (zipFd >= 0) flock(zipFd, LOCK_EX);
  Outcome outcome;
  const int fd = open(Path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    outcome = Apply(fd, zipFd, zipOpenError);
    close(fd);
  } else if (errno != ENOENT) {
    outcome.failure = Failure("cannot read " + Path());
  }
  if (zipFd >= 0) close(zipFd);
  return outcome;
}

CZipTailJournal::Outcome CZipTailJournal::Apply(int fd, int zipFd, int zipOpenError) const {
  char header[kJournalHeader] = {};
  struct stat journal {};
  const ssize_t got = pread(fd, header, sizeof header, 0);
  if (fstat(fd, &journal) != 0) return {Failure("cannot read " + Path()), std::nullopt};
  const std::uint64_t kept = Number(header + 24), hash = Number(header + 32), length = Number(header + 40);
  if (got >= 8 && std::memcmp(header, kUnnamedJournalMagic, 8) == 0)
    return SetAside(journal, "it is an older journal that does not name its file");
  // Only a complete journal is ever renamed into place.
  if (got != static_cast<ssize_t>(kJournalHeader) || std::memcmp(header, kJournalMagic, 8) != 0 ||
      static_cast<std::uint64_t>(journal.st_size) != kJournalHeader + length)
    return SetAside(journal, "it is damaged");
  if (zipFd < 0 && zipOpenError == ENOENT) return SetAside(journal, "the ZIP is gone");

  const std::string cannotRestore = "cannot restore " + zipPath_ + " from " + Path() + ": ";  // the journal stays
  struct stat zip {};
  if (zipFd < 0 || fstat(zipFd, &zip) != 0)
    return {cannotRestore + std::strerror(zipFd < 0 ? zipOpenError : errno), {}};
  if (static_cast<std::uint64_t>(zip.st_dev) != Number(header + 8) ||
      static_cast<std::uint64_t>(zip.st_ino) != Number(header + 16))
    return SetAside(journal, "it was written for another file: the ZIP has been replaced since");
  if (static_cast<std::uint64_t>(zip.st_size) < kept)
    return SetAside(journal, "the ZIP is shorter than the part before the journal's tail");
  const std::optional<std::uint64_t> found = KeptPartHash(zipFd, kept);
  if (!found) return {cannotRestore + std::strerror(errno), {}};
  if (*found != hash) return SetAside(journal, "the part of the ZIP before the journal's tail has changed");

  if (!CopyRange(fd, kJournalHeader, zipFd, kept, length) || ftruncate(zipFd, static_cast<off_t>(kept + length)) != 0 ||
      fsync(zipFd) != 0)
    return {cannotRestore + std::strerror(errno), {}};
  Discard();
  return {};
}

CZipTailJournal::Outcome CZipTailJournal::SetAside(const struct stat& journal, const std::string& why) const {
  // Named after the journal's own time: when the process that left it was writing.
  const std::string stem =
      Path() + ".foreign-" + filetime::FormatLocal(filetime::FromTimespec(journal.st_mtim), "%Y%m%d-%H%M%S");
  std::string kept;
  if (const std::error_code ec = RenameWithoutReplacing(Path(), stem, kept))
    return {"cannot set the journal " + Path() + " aside as " + kept + ": " + ec.message(), std::nullopt};
  return {std::nullopt, "Message archive: the journal " + Path() + " was not applied to " + zipPath_ + " (" + why +
                            "); kept as " + kept + ", the ZIP left as it is"};
}
