/*
 * Records login failures in a hash map under prefixed keys, alongside a list of those keys ordered
 * by last failure, oldest first. Each record holds an iterator to its own list node, so it can be
 * moved or removed without searching. Begin drops expired records, computes a wait from the three
 * records of an attempt and, only when no wait is due, counts the attempt on all three; Succeeded
 * undoes that count.
 */
#include "web/KelWebLoginThrottle.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace {

// The prefixes keep names, sources and pairs apart within one map.
std::string NameKey(const std::string& user) { return "u:" + user; }
std::string SourceKey(const std::string& source) { return "a:" + source; }
std::string PairKey(const std::string& source, const std::string& user) { return "p:" + source + " " + user; }

}  // namespace

std::string CKelWebLoginThrottle::Source(const std::string& address) {
  in6_addr v6{};
  // Anything without a colon, or that does not parse as IPv6, is returned unchanged, so IPv4
  // addresses are kept whole.
  if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
  // Zeroing the last eight bytes keeps the /64 prefix: 2001:db8:1:2:a:b:c:d becomes
  // "2001:db8:1:2::/64".
  std::memset(&v6.s6_addr[8], 0, 8);
  char text[INET6_ADDRSTRLEN] = "";
  inet_ntop(AF_INET6, &v6, text, sizeof text);
  return std::string(text) + "/64";
}

std::uint64_t CKelWebLoginThrottle::WaitFor(const Record* record, int free, SteadyTime now) const {
  // With free = 9, 9 failures wait 1000 ms, 12 wait 8000, and from 15 on the wait is capped at
  // 60000; capping doublings at 16 keeps the shift in range.
  if (!record || record->failures < free) return 0;
  const int doublings = std::min(record->failures - free, 16);
  const std::uint64_t wait = std::min(kFirstWaitMs << doublings, kMaxWaitMs);
  const std::uint64_t passed = (now - record->lastFailure) / filetime::kPerMillisecond;
  return passed >= wait ? 0 : wait - passed;
}

CKelWebLoginThrottle::Record* CKelWebLoginThrottle::Find(const std::string& key) {
  auto it = records_.find(key);
  return it == records_.end() ? nullptr : &it->second;
}

// This relies on age_ being ordered by lastFailure: Count moves a key to the back whenever it sets
// lastFailure to now, so the first young record ends the scan.
void CKelWebLoginThrottle::Forget(SteadyTime now) {
  while (!age_.empty()) {
    auto it = records_.find(age_.front());
    if (now - it->second.lastFailure < kForgetAfterMs * filetime::kPerMillisecond) break;
    records_.erase(it);
    age_.pop_front();
  }
}

// Creates the record if missing, evicting the oldest when kMaxTracked are held, then stamps it now
// and returns the new failure count.
int CKelWebLoginThrottle::Count(const std::string& key, SteadyTime now, bool& forgot) {
  auto it = records_.find(key);
  if (it == records_.end()) {
    if (records_.size() >= kMaxTracked) {
      records_.erase(age_.front());
      age_.pop_front();
      forgot = true;
    }
    age_.push_back(key);
    it = records_.emplace(key, Record{0, now, std::prev(age_.end())}).first;
  } else {
    // splice moves the node itself, so the iterator stored in the record stays valid.
    age_.splice(age_.end(), age_, it->second.age);
  }
  it->second.lastFailure = now;
  return ++it->second.failures;
}

CKelWebLoginThrottle::Attempt CKelWebLoginThrottle::Begin(const std::string& user, const std::string& address) {
  const std::string source = Source(address);
  std::lock_guard lock(mutex_);
  const SteadyTime now = clock_.Steady();
  Forget(now);
  const Record* fromSource = Find(SourceKey(source));
  Attempt attempt;
  // The name's record counts only when this source has a record of its own, so a name under attack
  // elsewhere does not block a clean address.
  attempt.waitMs = std::max({WaitFor(fromSource, kFreeFailuresPerAddress, now),
                             WaitFor(Find(PairKey(source, user)), kFreeFailures, now),
                             fromSource ? WaitFor(Find(NameKey(user)), kFreeFailures, now) : 0});
  // A refused attempt is neither counted nor stamped, so retrying early does not lengthen the
  // wait.
  if (attempt.waitMs > 0) return attempt;
  attempt.inARow = std::max({Count(NameKey(user), now, attempt.forgot), Count(SourceKey(source), now, attempt.forgot),
                             Count(PairKey(source, user), now, attempt.forgot)});
  return attempt;
}

void CKelWebLoginThrottle::TakeBack(const std::string& key) {
  auto it = records_.find(key);
  if (it == records_.end()) return;
  // Takes back only the one failure Begin added, and removes the record when no failure is left.
  if (--it->second.failures > 0) return;
  age_.erase(it->second.age);
  records_.erase(it);
}

void CKelWebLoginThrottle::Succeeded(const std::string& user, const std::string& address) {
  const std::string source = Source(address);
  std::lock_guard lock(mutex_);
  TakeBack(NameKey(user));
  TakeBack(SourceKey(source));
  // The pair's record is removed outright, whatever it held.
  if (auto it = records_.find(PairKey(source, user)); it != records_.end()) {
    age_.erase(it->second.age);
    records_.erase(it);
  }
}

std::size_t CKelWebLoginThrottle::Tracked() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}
