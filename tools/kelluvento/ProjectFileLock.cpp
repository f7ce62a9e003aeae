#include "ProjectFileLock.h"

#include <unistd.h>

#include <string>

#include "CommandLine.h"
#include "resources/StringTable.h"

CProjectFileLock::CProjectFileLock(const std::filesystem::path& projectFile) {
  std::filesystem::path folder = projectFile.parent_path();
  if (folder.empty()) folder = ".";
  // While this is held no other companion holds the project lock, so a busy project
  // lock means an editor has the project open.
  if (companions_.Acquire(folder / ".kelluvento.lock", true, true) != CFileLock::Result::Locked)
    throw SystemFailure("cannot take the companion lock in '" + folder.string() + "'");
  switch (project_.Acquire(folder / ".lock", true, false)) {
    case CFileLock::Result::Locked: break;
    case CFileLock::Result::Busy: throw UsageError("'" + projectFile.string() + "': " + LoadResourceString(IDS_PROJECT_LOCKED));
    case CFileLock::Result::Missing:
    case CFileLock::Result::Failed: throw SystemFailure("cannot take the project lock in '" + folder.string() + "'");
  }
  project_.Write("kelluvento " + std::to_string(::getpid()) + "\n");
}
