#pragma once
// The project lock the editor takes (".lock" beside the project file), held while the
// companion changes a project file, so that neither loses the other's changes.
// Companions wait for one another on a lock of their own; a project held by an editor
// is refused at once.
#include <filesystem>

#include "platform/FileLock.h"

class CProjectFileLock {
 public:
  // Throws UsageError with "Current project is locked!" while an editor holds the
  // project, SystemFailure when the locks cannot be taken.
  explicit CProjectFileLock(const std::filesystem::path& projectFile);

 private:
  CFileLock companions_;
  CFileLock project_;
};
