#include "platform/FileLock.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/AtomicFile.h"

CFileLock::CFileLock(CFileLock&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

CFileLock& CFileLock::operator=(CFileLock&& o) noexcept {
  if (this != &o) {
    Release();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

CFileLock::~CFileLock() { Release(); }

CFileLock::Result CFileLock::Acquire(const std::filesystem::path& file, bool create, bool wait) {
  Release();
  // Close-on-exec: a child process must not keep the lock alive after its parent died.
  const unsigned mode = SecretFileMode(file.parent_path());
  int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0), mode);
  if (fd >= 0) {
    // Made just now: in a folder shared through its group, the group must open it too,
    // whatever the umask says.
    ::fchmod(fd, mode);
  } else if (create && errno == EEXIST) {
    fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) return errno == ENOENT ? Result::Missing : Result::Failed;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;  // the cause stays for the caller
    return error == EWOULDBLOCK ? Result::Busy : Result::Failed;
  }
  fd_ = fd;
  return Result::Locked;
}

bool CFileLock::IsFree(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

void CFileLock::Release() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

bool CFileLock::Write(std::string_view text) {
  if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) return false;
  return ::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}
