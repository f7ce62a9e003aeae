/*
 * Keeps calling write from the first unwritten byte, retrying after EINTR and stopping at an error
 * or at a write that took nothing.
 */
#include "platform/WriteAll.h"

#include <unistd.h>

#include <cerrno>

std::size_t WriteAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}
