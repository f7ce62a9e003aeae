#pragma once
// Slows down the guessing of passwords: after kFreeFailures failed log-ins in a row for
// the same user name or from the same address, the next attempt is accepted only once a
// wait has passed since the last failure, a wait that doubles with each further failure
// (up to kMaxWaitMs). An attempt that comes too early is refused without looking at the
// password. A successful log-in clears the count of its name and address. At most
// kMaxTracked names and addresses are remembered; beyond that the one that failed
// longest ago is forgotten, which the caller is told.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/Clock.h"

class CKelWebLoginThrottle {
 public:
  static constexpr int kFreeFailures = 9;
  static constexpr std::uint64_t kFirstWaitMs = 1000;
  static constexpr std::uint64_t kMaxWaitMs = 60000;
  static constexpr std::size_t kMaxTracked = 10000;

  explicit CKelWebLoginThrottle(const IClock& clock) : clock_(clock) {}

  // 0 when the attempt may be checked now; otherwise how many milliseconds remain.
  std::uint64_t WaitBefore(const std::string& user, const std::string& address);
  // Returns the failures in a row now counted (the larger of name and address);
  // forgot tells whether an old entry had to make room.
  int Failed(const std::string& user, const std::string& address, bool* forgot = nullptr);
  void Succeeded(const std::string& user, const std::string& address);

 private:
  struct Record {
    int failures = 0;
    SteadyTime lastFailure = 0;
  };
  std::uint64_t WaitFor(const Record& record, SteadyTime now) const;
  int Count(const std::string& key, SteadyTime now, bool* forgot);

  const IClock& clock_;
  std::mutex mutex_;
  std::map<std::string, Record> records_;  // "u:<name>" and "a:<address>"
};
