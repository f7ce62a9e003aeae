/*
 * Provides the process clock, which is either the system clock or one whose wall time is shifted
 * by a millisecond offset read from a file.
 */
#include "app/LuventoTestWallClock.h"

#include <cstdlib>
#include <fstream>

const IClock& CLuventoTestWallClock::ForProcess() {
  // Both statics are set on the first call, so the variable is read once and the file clock is
  // built once.
  static const char* file = std::getenv(kEnvironmentVariable);
  if (!file || !*file) return SystemClock::Instance();
  static CLuventoTestWallClock clock(file);
  return clock;
}

FileTime CLuventoTestWallClock::Now() const {
  const SteadyTime steady = SystemClock::Instance().Steady();
  long long offset;
  {
    std::lock_guard lock(mutex_);
    // readAt_ of 0 forces the first read; after that the file is read at most every 10 ms of
    // steady time, and an unreadable file keeps the last offset.
    if (readAt_ == 0 || steady - readAt_ >= 10 * filetime::kPerMillisecond) {
      readAt_ = steady;
      std::ifstream in(file_);
      if (long long read = 0; in >> read) offsetMs_ = read;
    }
    offset = offsetMs_;
  }
  const long long now = static_cast<long long>(SystemClock::Instance().Now());
  // The offset is scaled into file-time units, so -3600000 in the file puts the clock one hour
  // back.
  return static_cast<FileTime>(now + offset * static_cast<long long>(filetime::kPerMillisecond));
}
