#pragma once
// An advisory whole-file lock (flock) held through an open descriptor: the kernel drops
// it when the holder closes the file or dies, so a crashed holder never leaves it behind.
#include <filesystem>
#include <string_view>

class CFileLock {
 public:
  CFileLock() = default;
  CFileLock(CFileLock&& o) noexcept;
  CFileLock& operator=(CFileLock&& o) noexcept;
  ~CFileLock();

  enum class Result { Locked, Busy, Missing, Failed };
  // Opens (create: creating it) and locks the file; wait: block until it is free. On
  // Failed, errno holds the cause.
  Result Acquire(const std::filesystem::path& file, bool create, bool wait);
  void Release();
  bool Held() const { return fd_ >= 0; }
  // True when no live process holds a lock on the file (it exists, is no symbolic link
  // and could be locked now); the probe's lock is let go at once.
  static bool IsFree(const std::filesystem::path& file);
  // Replaces the lock file's content, e.g. with the holder's identity.
  bool Write(std::string_view text);

 private:
  int fd_ = -1;
};
