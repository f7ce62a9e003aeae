#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace fs = std::filesystem;

fs::path NamedMutex::RuntimeFolder() {
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r && fs::is_directory(r)) return r;
  return fs::temp_directory_path();
}

NamedMutex::NamedMutex(const std::string& name) {
  std::string safe;
  for (char c : name) safe += (c == '/' || c == '\\') ? '_' : c;  // a name, never a path
  file_ = RuntimeFolder() / ("kelc-mutex-" + safe + ".lock");
}

NamedMutex::~NamedMutex() {
  if (fd_ >= 0) close(fd_);
}

bool NamedMutex::Lock() {
  if (fd_ < 0) fd_ = open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  int rc;
  do rc = flock(fd_, LOCK_EX);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

void NamedMutex::Unlock() {
  if (fd_ >= 0) flock(fd_, LOCK_UN);
}
