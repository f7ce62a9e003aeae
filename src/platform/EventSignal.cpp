/*
 * Wraps a nonblocking eventfd: Raise adds one to its counter, and Clear reads the counter back to
 * zero.
 */
#include "platform/EventSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

CEventSignal::CEventSignal() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CEventSignal::~CEventSignal() {
  if (fd_ >= 0) close(fd_);
}

void CEventSignal::Raise() {
  if (fd_ < 0) return;
  std::uint64_t one = 1;
  // A full counter (EAGAIN) is still raised: nothing is lost.
  [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
}

bool CEventSignal::Clear() {
  if (fd_ < 0) return false;
  std::uint64_t count = 0;
  // Reading a counter at zero fails with EAGAIN, so Clear then returns false.
  return read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}
