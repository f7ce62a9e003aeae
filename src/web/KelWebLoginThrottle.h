#pragma once
// Slows down the guessing of passwords. Every attempt is counted when it arrives, before
// its password is checked, against three records: its user name, its address (an IPv6
// address by its /64, which one machine holds whole) and the pair of both. Once a record
// holds its free failures, the next attempt is let through only after a wait since the
// last one counted, a wait that doubles with each further failure (up to kMaxWaitMs); an
// attempt that comes too early is refused without looking at the password and not
// counted. The name's wait binds only addresses that have failed themselves: a name under
// attack from one place can still be used from another. A good log-in takes back its
// own count and clears its pair, never what other names or addresses did.
//
// Records are forgotten kForgetAfterMs after their last failure; at most kMaxTracked are
// kept, and beyond that the one that failed longest ago goes, which the caller is told.
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/Clock.h"

class CKelWebLoginThrottle {
 public:
  static constexpr int kFreeFailures = 9;
  // An address may be a building's Wi-Fi behind one router: many people, more typing errors.
  static constexpr int kFreeFailuresPerAddress = 3 * kFreeFailures;
  static constexpr std::uint64_t kFirstWaitMs = 1000;
  static constexpr std::uint64_t kMaxWaitMs = 60000;
  static constexpr std::uint64_t kForgetAfterMs = 60 * 60 * 1000;
  static constexpr std::size_t kMaxTracked = 10000;

  explicit CKelWebLoginThrottle(const IClock& clock) : clock_(clock) {}

  struct Attempt {
    std::uint64_t waitMs = 0;  // not 0: refused, try again after this
    int inARow = 0;            // counted with this attempt: the most of its records
    bool forgot = false;       // an old record had to make room
  };
  // Counts the attempt now, unless it has to wait.
  Attempt Begin(const std::string& user, const std::string& address);
  // The attempt counted by Begin logged in.
  void Succeeded(const std::string& user, const std::string& address);
  std::size_t Tracked() const;

  // The part of an address its owner holds: an IPv6 address's /64, an IPv4 address whole.
  static std::string Source(const std::string& address);

 private:
  struct Record {
    int failures = 0;
    SteadyTime lastFailure = 0;
    std::list<std::string>::iterator age;  // place in age_
  };
  std::uint64_t WaitFor(const Record* record, int free, SteadyTime now) const;
  Record* Find(const std::string& key);
  int Count(const std::string& key, SteadyTime now, bool& forgot);
  void TakeBack(const std::string& key);
  void Forget(SteadyTime now);

  const IClock& clock_;
  mutable std::mutex mutex_;
  // "u:<name>", "a:<source>", "p:<source> <name>"; age_ lists the keys, failed longest ago first.
  std::unordered_map<std::string, Record> records_;
  std::list<std::string> age_;
};
