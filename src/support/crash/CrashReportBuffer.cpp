/*
 * Pieces are copied into the fixed buffer and written whenever more than kWriteAbove bytes wait;
 * WriteAll repeats write until all is out, retries after EINTR and drops the rest on any other
 * failure.
 */
#include "support/crash/CrashReportBuffer.h"

#include <errno.h>
#include <unistd.h>

void CCrashReportBuffer::Append(const char* text, std::size_t length) {
  if (size_ + length > kCapacity) {
    Flush();
    if (length > kCapacity) {
      WriteAll(text, length);
      return;
    }
  }
  for (std::size_t i = 0; i < length; ++i) buffer_[size_++] = text[i];
  if (size_ > kWriteAbove) Flush();
}

void CCrashReportBuffer::Flush() {
  WriteAll(buffer_, size_);
  size_ = 0;
}

void CCrashReportBuffer::WriteAll(const char* text, std::size_t length) {
  if (fd_ < 0) return;
  while (length) {
    const ssize_t written = write(fd_, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}
