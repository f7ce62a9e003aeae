#include "platform/Clock.h"

#include <time.h>

FileTime SystemClock::Now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return filetime::FromTimespec(ts);
}

SteadyTime SystemClock::Steady() const {
  // CLOCK_MONOTONIC counts from boot; the offset keeps 0 free for "not set".
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return filetime::kPerSecond + static_cast<SteadyTime>(ts.tv_sec) * filetime::kPerSecond +
         static_cast<SteadyTime>(ts.tv_nsec) / 100;
}

SystemClock& SystemClock::Instance() {
  static SystemClock clock;
  return clock;
}
