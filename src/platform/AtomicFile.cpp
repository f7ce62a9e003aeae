#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {
std::error_code LastError() { return {errno, std::generic_category()}; }

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}
}  // namespace

void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view content,
                                    unsigned mode) {
  std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return LastError();
  std::error_code ec;
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0 || !WriteAll(fd, content) || ::fsync(fd) != 0) ec = LastError();
  if (::close(fd) != 0 && !ec) ec = LastError();
  if (!ec && ::rename(temp.c_str(), file.c_str()) != 0) ec = LastError();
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
