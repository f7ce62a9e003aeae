#pragma once
// A mutex shared by every process of this user that uses the same name: an advisory lock
// on a file named after it. The kernel releases it when the holder dies.
//
// The lock file lives only in a folder no other user can write ($XDG_RUNTIME_DIR, else
// the folder the owner names), so that nobody else can create or hold it. Waiting is
// bounded: a holder that never lets go costs its peers a short wait, not a freeze.
#include <chrono>
#include <filesystem>
#include <string>

class NamedMutex {
 public:
  // fallbackFolder: where the lock file goes when $XDG_RUNTIME_DIR is not such a folder.
  NamedMutex(const std::string& name, const std::filesystem::path& fallbackFolder);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  enum class Result { Locked, Busy, NoFolder, Failed };
  // Waits at most `timeout` (0: one try).
  Result Lock(std::chrono::milliseconds timeout);
  void Unlock();
  // Empty when neither folder is one only this user can write.
  const std::filesystem::path& LockFile() const { return file_; }

  // A folder that exists and that no user but this one (and the superuser) can write.
  static bool IsPrivateFolder(const std::filesystem::path& folder);
  // $XDG_RUNTIME_DIR when it is private, else fallbackFolder when it is; else empty.
  static std::filesystem::path LockFolder(const std::filesystem::path& fallbackFolder);

 private:
  std::filesystem::path file_;
  int fd_ = -1;
};
