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

bool CKelWebSessions::Expired(const Entry& entry, SteadyTime now) const {
  return now - entry.lastUsed > kIdleLimitMs * filetime::kPerMillisecond ||
         now - entry.opened > kAbsoluteLimitMs * filetime::kPerMillisecond;
}

std::string CKelWebSessions::Open(CKelWebSession session, const std::string& hash, bool* evicted) {
  std::string token = NewToken();
  std::lock_guard lock(mutex_);
  const SteadyTime now = clock_.Steady();
  std::erase_if(sessions_, [&](const auto& entry) { return Expired(entry.second, now); });
  if (evicted) *evicted = false;
  auto oldest = sessions_.end();
  std::size_t own = 0;
  for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
    if (it->second.session.user != session.user) continue;
    ++own;
    if (oldest == sessions_.end() || it->second.opened < oldest->second.opened) oldest = it;
  }
  if (own >= kMaxPerUser) {
    sessions_.erase(oldest);
    if (evicted) *evicted = true;
  } else if (sessions_.size() >= kMaxSessions) {
    return {};
  }
  sessions_[token] = Entry{std::move(session), hash, now, now};
  return token;
}

std::optional<CKelWebSession> CKelWebSessions::Find(const std::string& token) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  const SteadyTime now = clock_.Steady();
  if (Expired(it->second, now)) {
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

CKelWebSessions::Revision CKelWebSessions::Revise(const std::map<std::string, CKelWebUserNow>& users) {
  std::lock_guard lock(mutex_);
  Revision revision;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    auto user = users.find(it->second.session.user);
    if (user == users.end() || user->second.hash != it->second.hash) {
      revision.ended.push_back(it->first);
      it = sessions_.erase(it);
      continue;
    }
    if (it->second.session.mayEdit && !user->second.mayEdit) revision.downgraded.push_back(it->first);
    it->second.session.mayEdit = user->second.mayEdit;
    ++it;
  }
  return revision;
}
