/*
 * Every read goes through one descriptor to /proc/self/mem, opened at construction, with pread at
 * the address as file offset, so an unmapped range ends the read short instead of faulting; when
 * the open failed, every read returns zero.
 */
#include "support/crash/CrashMemory.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

CCrashMemory::CCrashMemory() : fd_(open("/proc/self/mem", O_RDONLY | O_CLOEXEC)) {}

CCrashMemory::~CCrashMemory() {
  if (fd_ >= 0) close(fd_);
}

std::size_t CCrashMemory::Read(std::uint64_t address, void* into, std::size_t length) const {
  if (fd_ < 0) return 0;
  char* out = static_cast<char*>(into);
  std::size_t done = 0;
  // Addresses above the signed offset range are kernel space and never ours.
  while (done < length && address + done < (std::uint64_t{1} << 63)) {
    const ssize_t got = pread(fd_, out + done, length - done, static_cast<off_t>(address + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::uint64_t CCrashMemory::ReadableFrom(std::uint64_t address, std::uint64_t reach, std::uint64_t pageSize) const {
  char probe;
  if (Read(address, &probe, 1) == 1) return address;
  // For address 0x7ffe1234 and pages of 4096 the probe starts at 0x7ffe2000 and steps a page at a
  // time while the page stays within reach of address.
  for (std::uint64_t page = (address + pageSize) / pageSize * pageSize; page - address <= reach; page += pageSize)
    if (Read(page, &probe, 1) == 1) return page;
  return address;
}
