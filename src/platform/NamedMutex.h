#pragma once
// A mutex shared by every process that uses the same name: an advisory lock on a file
// named after it in the runtime folder. The kernel releases it when the holder dies.
#include <filesystem>
#include <string>

class NamedMutex {
 public:
  explicit NamedMutex(const std::string& name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Waits without limit; false only when the lock file cannot be opened.
  bool Lock();
  void Unlock();
  const std::filesystem::path& LockFile() const { return file_; }

  // $XDG_RUNTIME_DIR when set, else the temporary folder.
  static std::filesystem::path RuntimeFolder();

 private:
  std::filesystem::path file_;
  int fd_ = -1;
};

class NamedMutexLock {
 public:
  explicit NamedMutexLock(NamedMutex& m) : m_(m), held_(m.Lock()) {}
  ~NamedMutexLock() {
    if (held_) m_.Unlock();
  }
  bool Held() const { return held_; }

 private:
  NamedMutex& m_;
  bool held_;
};
