#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/FileLock.h"
#include "platform/WriteAll.h"

namespace fs = std::filesystem;

namespace {
// A write holds its temporary file locked until it is renamed; the age is a second guard
// for the moment between creating the file and locking it.
constexpr auto kLeftoverAge = std::chrono::minutes(2);
constexpr std::size_t kTemporarySuffix = 6;  // the "XXXXXX" of mkostemp

std::error_code LastError() { return {errno, std::generic_category()}; }

// "<name>" for ".<name>.XXXXXX" as mkostemp fills it in, else empty.
std::string TargetOfTemporary(const std::string& entry) {
  if (entry.size() < kTemporarySuffix + 3 || entry[0] != '.') return {};
  const std::size_t dot = entry.size() - kTemporarySuffix - 1;
  if (entry[dot] != '.') return {};
  for (std::size_t i = dot + 1; i < entry.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return {};
  return entry.substr(1, dot - 1);
}

bool IsOldAndUnheld(const fs::path& temporary) {
  std::error_code ec;
  auto modified = fs::last_write_time(temporary, ec);
  if (ec || modified > fs::file_time_type::clock::now() - kLeftoverAge) return false;
  return CFileLock::IsFree(temporary);
}

// Temporary files of writes that never finished: beside the file they were to replace,
// old and held by no live write.
void RemoveLeftoverTemporaries(const fs::path& file, bool (*isLeftover)(const fs::path&) = IsOldAndUnheld) {
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string target = TargetOfTemporary(name);
    if (target.empty() || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    // Only beside the file it was to replace: a user's ".notes.backup" is left alone.
    if (target != file.filename().string() && !fs::is_regular_file(folder / target, ec)) continue;
    if (isLeftover(it->path())) fs::remove(it->path(), ec);
    ec.clear();
  }
}
}  // namespace

void RemoveUnheldTemporaries(const std::filesystem::path& file) {
  RemoveLeftoverTemporaries(file, [](const fs::path& temporary) { return CFileLock::IsFree(temporary); });
}

void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view content,
                                    unsigned mode) {
  RemoveLeftoverTemporaries(file);
  std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return LastError();
  // Held until the rename, through a second descriptor, so that no other write takes the
  // file for a leftover; the kernel lets go when this process dies.
  ::flock(fd, LOCK_EX | LOCK_NB);
  int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  std::error_code ec;
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0 || WriteAll(fd, content) != content.size() || ::fsync(fd) != 0) ec = LastError();
  if (::close(fd) != 0 && !ec) ec = LastError();
  if (!ec && ::rename(temp.c_str(), file.c_str()) != 0) ec = LastError();
  if (held >= 0) ::close(held);
  if (ec) {
    ::unlink(temp.c_str());
    return ec;
  }
  SyncFolder(file.parent_path());
  return {};
}

std::error_code RenameWithoutReplacing(const std::filesystem::path& from, const std::string& stem, std::string& kept) {
  constexpr int kMaxSuffix = 1000;
  for (int suffix = 0; suffix <= kMaxSuffix; ++suffix) {
    kept = suffix == 0 ? stem : stem + "-" + std::to_string(suffix);
    int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
      // A file system without the no-replace flag: check, then rename.
      struct stat st{};
      if (::lstat(kept.c_str(), &st) == 0) {
        errno = EEXIST;
      } else {
        rc = ::rename(from.c_str(), kept.c_str());
      }
    }
    if (rc == 0) {
      SyncFolder(from.parent_path());
      return {};
    }
    if (errno != EEXIST) return LastError();
  }
  return std::make_error_code(std::errc::file_exists);
}

namespace {
bool IsSetGroupIdFolder(const std::filesystem::path& folder) {
  struct stat st {};
  return ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID);
}
}  // namespace

unsigned SecretFileMode(const std::filesystem::path& folder) { return IsSetGroupIdFolder(folder) ? 0660 : 0600; }

unsigned PrivateFolderMode(const std::filesystem::path& parent) {
  return IsSetGroupIdFolder(parent) ? 02770 : 0700;
}

unsigned SecretFileModeFor(const std::filesystem::path& file) {
  struct stat st {};
  // Never the "other" bits: sharing goes through a group.
  if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07770;
  return SecretFileMode(file.parent_path());
}
