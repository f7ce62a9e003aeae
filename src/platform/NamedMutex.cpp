/*
 * Resolves the lock file's path once at construction, opens the file at the first Lock and keeps
 * that descriptor until destruction; Lock and Unlock only take and drop flock on it.
 */
#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;

bool NamedMutex::IsPrivateFolder(const fs::path& folder) {
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // A folder owned by root counts as well, but group or world write bits rule out either owner.
  bool ownedHere = st.st_uid == ::geteuid() || st.st_uid == 0;
  return ownedHere && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

fs::path NamedMutex::LockFolder(const fs::path& fallbackFolder) {
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r && IsPrivateFolder(r)) return r;
  if (IsPrivateFolder(fallbackFolder)) return fallbackFolder;
  return {};
}

NamedMutex::NamedMutex(const std::string& name, const fs::path& fallbackFolder) {
  fs::path folder = LockFolder(fallbackFolder);
  if (folder.empty()) return;
  std::string safe;
  for (char c : name) safe += (c == '/' || c == '\\') ? '_' : c;  // a name, never a path
  file_ = folder / ("kelc-mutex-" + safe + ".lock");
}

NamedMutex::~NamedMutex() {
  if (fd_ >= 0) ::close(fd_);
}

NamedMutex::Result NamedMutex::Lock(std::chrono::milliseconds timeout) {
  if (file_.empty()) return Result::NoFolder;
  // O_NOFOLLOW refuses a symbolic link at the lock file's name; after a failed open, the next Lock
  // tries to open again.
  if (fd_ < 0) fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return Result::Failed;
  // flock has no time-out of its own: try, and try again after short pauses.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Result::Locked;
    // An interrupted attempt is treated like a held lock and retried until the deadline.
    if (errno != EWOULDBLOCK && errno != EINTR) return Result::Failed;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Result::Busy;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    // Pauses double from 1 ms up to 20 ms, the last cut to end at the deadline: a 50 ms timeout
    // sleeps about 1, 2, 4, 8, 16 and then 19 ms between tries.
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

void NamedMutex::Unlock() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}
