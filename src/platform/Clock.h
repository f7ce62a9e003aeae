#pragma once
// The time source of everything that waits or stamps: the system clock in the program,
// a hand-driven clock in tests, so that nothing needs to sleep.
#include <atomic>

#include "platform/FileTime.h"

class IClock {
 public:
  virtual ~IClock() = default;
  virtual FileTime Now() const = 0;
};

class SystemClock final : public IClock {
 public:
  FileTime Now() const override;
  static SystemClock& Instance();
};

class ManualClock final : public IClock {
 public:
  explicit ManualClock(FileTime start = filetime::FromUnixSeconds(1767225600)) : now_(start) {}
  FileTime Now() const override { return now_.load(); }
  void Set(FileTime t) { now_.store(t); }
  void AdvanceMs(std::uint64_t ms) { now_.fetch_add(ms * filetime::kPerMillisecond); }

 private:
  std::atomic<FileTime> now_;
};
