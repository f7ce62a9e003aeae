#include "platform/Clock.h"

#include <time.h>

FileTime SystemClock::Now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return filetime::FromTimespec(ts);
}

SystemClock& SystemClock::Instance() {
  static SystemClock clock;
  return clock;
}
