/*
 * Keeps the page's log-in sessions. The browser gets a random 32-byte token as 64 hex characters,
 * while the map and the kept file hold only its generic-hash digest as the key, and only a digest
 * of the user's password hash. Open, Find and Close all digest the token before taking the mutex.
 * Revise reconciles sessions with the current users, and changed_ and used_ tell Keep when the
 * file must be rewritten. Load and Keep convert deadlines between the steady clock and Unix
 * milliseconds of the wall clock.
 */
#include "web/KelWebSessions.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/AtomicFile.h"

using nlohmann::json;

namespace {

void InitSodium() {
  // The function-local static runs sodium_init once, even with many threads; if it failed, every
  // later call throws again.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
  // sodium_bin2hex writes a terminating NUL, so it needs 2*size+1 bytes, and pop_back removes the
  // NUL; 32 bytes become 64 characters.
  std::string hex(2 * size + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

std::string NewToken() {
  InitSodium();
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return Hex(bytes, sizeof bytes);
}

std::string Digest(const std::string& text) {
  InitSodium();
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                     0);
  return Hex(digest, sizeof digest);
}

constexpr std::uint64_t kTicksPerMs = filetime::kPerMillisecond;

// Shifts the tick count to the Unix epoch and divides by ticks per millisecond; integer division
// drops any part of a millisecond.
std::int64_t UnixMilliseconds(FileTime t) {
  return (static_cast<std::int64_t>(t) - static_cast<std::int64_t>(filetime::kUnixEpoch)) /
         static_cast<std::int64_t>(kTicksPerMs);
}

}  // namespace

std::string CKelWebSessions::SessionId(const std::string& token) { return Digest(token); }

std::string CKelWebSessions::Open(CKelWebSession session, const std::string& hash, bool* evicted) {
  std::string token = NewToken();
  const std::string id = Digest(token);
  std::lock_guard lock(mutex_);
  const SteadyTime now = clock_.Steady();
  // Expired sessions are purged first, so they count toward neither the per-user limit nor the
  // total.
  std::erase_if(sessions_, [&](const auto& entry) { return Expired(entry.second, now); });
  if (evicted) *evicted = false;
  auto oldest = sessions_.end();
  std::size_t own = 0;
  for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
    if (it->second.session.user != session.user) continue;
    ++own;
    if (oldest == sessions_.end() || it->second.ends < oldest->second.ends) oldest = it;
  }
  // A user already at kMaxPerUser loses the session with the earliest absolute end. This branch is
  // taken even when the table is full, because one erase makes room for one insert. Otherwise a
  // full table refuses, and the caller gets an empty token.
  if (own >= kMaxPerUser) {
    sessions_.erase(oldest);
    if (evicted) *evicted = true;
  } else if (sessions_.size() >= kMaxSessions) {
    return {};
  }
  // The password hash is stored only as a digest, which Revise compares later. The idle and
  // absolute deadlines both start now.
  sessions_[id] =
      Entry{std::move(session), Digest(hash), now + kIdleLimitMs * kTicksPerMs, now + kAbsoluteLimitMs * kTicksPerMs};
  changed_ = true;
  return token;
}

std::optional<CKelWebSession> CKelWebSessions::Find(const std::string& token) {
  const std::string id = Digest(token);
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return std::nullopt;
  const SteadyTime now = clock_.Steady();
  if (Expired(it->second, now)) {
    sessions_.erase(it);
    changed_ = true;
    return std::nullopt;
  }
  // Each hit extends only the idle deadline. used_ lets Keep save that extension, but only when
  // Keep is called with used set.
  it->second.idleEnds = now + kIdleLimitMs * kTicksPerMs;
  used_ = true;
  return it->second.session;
}

void CKelWebSessions::Close(const std::string& token) {
  const std::string id = Digest(token);
  std::lock_guard lock(mutex_);
  if (sessions_.erase(id)) changed_ = true;
}

CKelWebSessions::Revision CKelWebSessions::Revise(const std::map<std::string, CKelWebUserNow>& users) {
  std::lock_guard lock(mutex_);
  Revision revision;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    auto user = users.find(it->second.session.user);
    // A session ends when its user is gone or the user's password hash has changed; its id goes to
    // the caller.
    if (user == users.end() || Digest(user->second.hash) != it->second.hashDigest) {
      revision.ended.push_back(it->first);
      it = sessions_.erase(it);
      continue;
    }
    // Only a lost edit right is reported as a downgrade; a gained right is applied silently.
    if (it->second.session.mayEdit && !user->second.mayEdit) revision.downgraded.push_back(it->first);
    it->second.session.mayEdit = user->second.mayEdit;
    ++it;
  }
  if (!revision.ended.empty() || !revision.downgraded.empty()) changed_ = true;
  return revision;
}

// The file counts in the wall clock (the steady clock starts anew with the machine); a
// session's remaining time is carried over, and one that ended meanwhile stays ended.
std::string CKelWebSessions::Load() {
  if (keptIn_.empty()) return {};
  std::ifstream in(keptIn_, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  // Parsing without exceptions gives a discarded value on bad input, which fails is_object and
  // produces the message.
  const json file = json::parse(text.str(), nullptr, false);
  if (!file.is_object() || !file.contains("sessions") || !file["sessions"].is_array())
    return "the kept sessions in " + keptIn_.string() + " do not parse; everybody logs in again";
  std::lock_guard lock(mutex_);
  const SteadyTime now = clock_.Steady();
  const std::int64_t wallMs = UnixMilliseconds(clock_.Now());
  for (const json& s : file["sessions"]) {
    if (!s.is_object() || !s.value("id", json()).is_string() || !s.value("user", json()).is_string()) continue;
    // Missing times default to 0 and are skipped as long past. For example, wallMs 1000 and
    // idleEndsMs 61000 give 60000 ms of idle time left.
    const std::int64_t idleLeft = s.value("idleEndsMs", std::int64_t{0}) - wallMs;
    // A wall clock set back while the service was down gives no session more than its limits.
    const std::int64_t left = std::min<std::int64_t>(s.value("endsMs", std::int64_t{0}) - wallMs,
                                                     static_cast<std::int64_t>(kAbsoluteLimitMs));
    // The kMaxSessions cap also applies when loading.
    if (idleLeft <= 0 || left <= 0 || sessions_.size() >= kMaxSessions) continue;
    sessions_[s["id"].get<std::string>()] = Entry{
        {s["user"].get<std::string>(), s.value("mayEdit", false)},
        s.value("hash", std::string()),
        now + static_cast<std::uint64_t>(std::min<std::int64_t>(idleLeft, static_cast<std::int64_t>(kIdleLimitMs))) *
                  kTicksPerMs,
        now + static_cast<std::uint64_t>(left) * kTicksPerMs};
  }
  return {};
}

std::string CKelWebSessions::Keep(bool used) {
  if (keptIn_.empty()) return {};
  json list = json::array();
  {
    std::lock_guard lock(mutex_);
    // The file is rewritten only after a change, or when the caller asks and some lookup extended
    // a session.
    if (!changed_ && !(used && used_)) return {};
    changed_ = used_ = false;
    const SteadyTime now = clock_.Steady();
    const std::int64_t wallMs = UnixMilliseconds(clock_.Now());
    // Maps a steady deadline to wall time: a deadline 30000 ms after now, at wallMs W, becomes
    // W+30000.
    auto wallOf = [&](SteadyTime t) { return wallMs + static_cast<std::int64_t>((t - now) / kTicksPerMs); };
    for (const auto& [id, e] : sessions_) {
      if (Expired(e, now)) continue;
      list.push_back({{"id", id},
                      {"user", e.session.user},
                      {"mayEdit", e.session.mayEdit},
                      {"hash", e.hashDigest},
                      {"idleEndsMs", wallOf(e.idleEnds)},
                      {"endsMs", wallOf(e.ends)}});
    }
  }
  const std::error_code error =
      WriteFileAtomically(keptIn_, json{{"sessions", list}}.dump(), SecretFileMode(keptIn_.parent_path()));
  if (!error) return {};
  std::lock_guard lock(mutex_);
  // The entries are already serialized, so marking them changed again makes the next Keep retry
  // the write.
  changed_ = true;  // tried again next time
  return "the sessions could not be kept in " + keptIn_.string() + " (" + error.message() + ")";
}
