#include "web/KelWebSessions.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace {

std::string NewToken() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium cannot be initialised");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[2 * sizeof bytes + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

}  // namespace

std::string CKelWebSessions::Open(CKelWebSession session, bool* evicted) {
  std::string token = NewToken();
  std::lock_guard lock(mutex_);
  const SteadyTime now = clock_.Steady();
  DropIdle(now);
  if (evicted) *evicted = false;
  if (sessions_.size() >= kMaxSessions) {
    auto oldest = std::min_element(sessions_.begin(), sessions_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUsed < b.second.lastUsed; });
    sessions_.erase(oldest);
    if (evicted) *evicted = true;
  }
  sessions_[token] = Entry{std::move(session), now};
  return token;
}

std::optional<CKelWebSession> CKelWebSessions::Find(const std::string& token) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  const SteadyTime now = clock_.Steady();
  if (now - it->second.lastUsed > kIdleLimitMs * filetime::kPerMillisecond) {
    sessions_.erase(it);
    return std::nullopt;
  }
  it->second.lastUsed = now;
  return it->second.session;
}

void CKelWebSessions::Close(const std::string& token) {
  std::lock_guard lock(mutex_);
  sessions_.erase(token);
}

void CKelWebSessions::DropIdle(SteadyTime now) {
  std::erase_if(sessions_, [&](const auto& entry) {
    return now - entry.second.lastUsed > kIdleLimitMs * filetime::kPerMillisecond;
  });
}
