#include "web/KelWebLoginThrottle.h"

#include <algorithm>

std::uint64_t CKelWebLoginThrottle::WaitFor(const Record& record, SteadyTime now) const {
  if (record.failures < kFreeFailures) return 0;
  const int doublings = std::min(record.failures - kFreeFailures, 16);
  const std::uint64_t wait = std::min(kFirstWaitMs << doublings, kMaxWaitMs);
  const std::uint64_t passed = (now - record.lastFailure) / filetime::kPerMillisecond;
  return passed >= wait ? 0 : wait - passed;
}

std::uint64_t CKelWebLoginThrottle::WaitBefore(const std::string& user, const std::string& address) {
  std::lock_guard lock(mutex_);
  const SteadyTime now = clock_.Steady();
  std::uint64_t wait = 0;
  for (const std::string& key : {"u:" + user, "a:" + address})
    if (auto it = records_.find(key); it != records_.end()) wait = std::max(wait, WaitFor(it->second, now));
  return wait;
}

int CKelWebLoginThrottle::Count(const std::string& key, SteadyTime now, bool* forgot) {
  if (records_.size() >= kMaxTracked && !records_.count(key)) {
    auto oldest = std::min_element(records_.begin(), records_.end(), [](const auto& a, const auto& b) {
      return a.second.lastFailure < b.second.lastFailure;
    });
    records_.erase(oldest);
    if (forgot) *forgot = true;
  }
  Record& r = records_[key];
  ++r.failures;
  r.lastFailure = now;
  return r.failures;
}

int CKelWebLoginThrottle::Failed(const std::string& user, const std::string& address, bool* forgot) {
  std::lock_guard lock(mutex_);
  if (forgot) *forgot = false;
  const SteadyTime now = clock_.Steady();
  return std::max(Count("u:" + user, now, forgot), Count("a:" + address, now, forgot));
}

void CKelWebLoginThrottle::Succeeded(const std::string& user, const std::string& address) {
  std::lock_guard lock(mutex_);
  records_.erase("u:" + user);
  records_.erase("a:" + address);
}
