#pragma once
// The time sources of everything that waits or stamps: the system's clocks in the
// program, a hand-driven clock in tests, so that nothing needs to sleep.
//
// Two clocks, kept apart: the wall clock (Now) for what people read (times in lines,
// files, packets), and the steady clock (Steady) for every duration (save due times,
// fades, sessions, the log-in throttle). Setting the system time, by hand or by NTP,
// moves the wall clock only; a duration never jumps with it.
#include <atomic>

#include "platform/FileTime.h"

// 100-ns ticks of a clock that only moves forward at the pace of time, from an
// arbitrary start (never 0); only differences mean anything.
using SteadyTime = std::uint64_t;

class IClock {
 public:
  virtual ~IClock() = default;
  virtual FileTime Now() const = 0;
  virtual SteadyTime Steady() const = 0;
};

class SystemClock final : public IClock {
 public:
  FileTime Now() const override;
  SteadyTime Steady() const override;
  static SystemClock& Instance();
};

// Both clocks start at `start` and advance together; Set moves the wall clock alone, as
// a person or NTP setting the system time does.
class ManualClock final : public IClock {
 public:
  explicit ManualClock(FileTime start = filetime::FromUnixSeconds(1767225600)) : now_(start), steady_(start) {}
  FileTime Now() const override { return now_.load(); }
  SteadyTime Steady() const override { return steady_.load(); }
  void Set(FileTime t) { now_.store(t); }
  void AdvanceMs(std::uint64_t ms) {
    now_.fetch_add(ms * filetime::kPerMillisecond);
    steady_.fetch_add(ms * filetime::kPerMillisecond);
  }

 private:
  std::atomic<FileTime> now_;
  std::atomic<SteadyTime> steady_;
};
