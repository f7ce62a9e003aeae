#pragma once
// For tests of the real service process only: its wall clock moved by an offset that a
// test writes into a file, so that a test can put the service at any time of day (a
// schedule's slot, a night the clocks change) without touching the machine's clock. The
// steady clock stays the system's. Named by the environment variable
// LUVENTO_TEST_WALL_CLOCK_OFFSET_FILE, read once at start; without it the system's clocks
// are used. The file holds the offset in milliseconds (signed); it is read again at most
// every 10 ms, and a file that cannot be read keeps the last offset.
#include <mutex>
#include <string>

#include "platform/Clock.h"

class CLuventoTestWallClock final : public IClock {
 public:
  static constexpr const char* kEnvironmentVariable = "LUVENTO_TEST_WALL_CLOCK_OFFSET_FILE";

  // The clock the service runs on: this one when the variable names a file, else the system's.
  static const IClock& ForProcess();

  explicit CLuventoTestWallClock(std::string file) : file_(std::move(file)) {}
  FileTime Now() const override;
  SteadyTime Steady() const override { return SystemClock::Instance().Steady(); }

 private:
  std::string file_;
  mutable std::mutex mutex_;
  mutable SteadyTime readAt_ = 0;
  mutable long long offsetMs_ = 0;
};
