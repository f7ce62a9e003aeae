/*
 * Reads a whole file into a string only when the opened descriptor is a regular file no larger
 * than the limit, and turns each result into a line for the user.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// Closes the descriptor on every return path; it is not copyable, so it is closed once.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};
}  // namespace

ReadFileResult ReadRegularFile(const std::filesystem::path& file, std::uint64_t maxSize, std::string& content,
                               LinkPolicy links) {
  content.clear();
  // Non-blocking, so that opening a FIFO without a writer returns at once; the check
  // happens on the descriptor, so the file cannot be swapped between check and read.
  const int noFollow = links == LinkPolicy::Refuse ? O_NOFOLLOW : 0;
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow));
  // With O_NOFOLLOW a final symbolic link makes open fail with ELOOP, which is reported as
  // NotRegular.
  if (fd.Get() < 0 && errno == ELOOP && noFollow) return ReadFileResult::NotRegular;
  if (fd.Get() < 0) return errno == ENOENT || errno == ENOTDIR ? ReadFileResult::NotFound : ReadFileResult::Failed;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return ReadFileResult::Failed;
  if (!S_ISREG(st.st_mode)) return ReadFileResult::NotRegular;
  // The size from fstat refuses a large file before any read; the loop checks again for each 64
  // KiB block.
  if (static_cast<std::uint64_t>(st.st_size) > maxSize) return ReadFileResult::TooLarge;
  content.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    // An interrupted read is retried; on TooLarge, content keeps what was read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadFileResult::Failed;
    if (n == 0) break;
    // The file may grow while it is read.
    if (content.size() + static_cast<std::size_t>(n) > maxSize) return ReadFileResult::TooLarge;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return ReadFileResult::Ok;
}

std::string DescribeReadFileResult(ReadFileResult result, std::uint64_t maxSize) {
  switch (result) {
    case ReadFileResult::Ok: return "read";
    case ReadFileResult::NotFound: return "file was not found";
    case ReadFileResult::NotRegular: return "not a regular file";
    case ReadFileResult::TooLarge: return "file is larger than the limit of " + std::to_string(maxSize) + " bytes";
    case ReadFileResult::Failed: break;
  }
  // errno is read when this is called, so it must come before any other call that may change it.
  return errno != 0 ? std::string("error reading from file: ") + std::strerror(errno) : "error reading from file";
}
