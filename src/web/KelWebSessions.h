#pragma once
// The control page's log-in sessions: a random token (the cookie's value) per log-in,
// with the user's name and whether the user holds the edit right. A session not used for
// kIdleLimit ends, and any session kAbsoluteLimit after its log-in. A user holds at most
// kMaxPerUser sessions: beyond that the user's own oldest ends, never another user's.
// At most kMaxSessions are kept in all; beyond that a log-in is refused.
//
// With a file to keep them in, sessions outlive a restart of the service: the file (the
// owner's only) holds no token, only its BLAKE2b digest, the user, the right, a digest of
// the password hash it logged in with, and when it ends by the wall clock.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"

struct CKelWebSession {
  std::string user;
  bool mayEdit = false;
};

// What a session's user is now in the users file: gone (nothing), or name, password hash
// and edit right.
struct CKelWebUserNow {
  std::string hash;
  bool mayEdit = false;
};

class CKelWebSessions {
 public:
  static constexpr std::uint64_t kIdleLimitMs = 8ull * 60 * 60 * 1000;
  static constexpr std::uint64_t kAbsoluteLimitMs = 7ull * 24 * 60 * 60 * 1000;
  static constexpr std::size_t kMaxPerUser = 16;
  static constexpr std::size_t kMaxSessions = 4096;

  explicit CKelWebSessions(const IClock& clock, std::filesystem::path keptIn = {})
      : clock_(clock), keptIn_(std::move(keptIn)) {}

  // What identifies a token's session everywhere but in the cookie (the ended and
  // downgraded lists, the live streams): its digest.
  static std::string SessionId(const std::string& token);
  // The sessions of the file (ended ones left out); the reason when it could not be read.
  std::string Load();
  // Writes the file when sessions began or ended since the last time, or when `used`
  // and they were used since then; the reason when it could not.
  std::string Keep(bool used);

  // The new session's token, empty when kMaxSessions are open; evicted tells whether the
  // user's oldest session had to end for it. hash: the password hash it logged in with.
  std::string Open(CKelWebSession session, const std::string& hash = {}, bool* evicted = nullptr);
  // The session of a token still in use; using it keeps it alive.
  std::optional<CKelWebSession> Find(const std::string& token);
  void Close(const std::string& token);

  struct Revision {
    std::vector<std::string> ended;  // session ids: the user is gone or has a new password
    std::vector<std::string> downgraded;
  };
  // The users file changed: sessions follow what their users are now.
  Revision Revise(const std::map<std::string, CKelWebUserNow>& users);

 private:
  struct Entry {
    CKelWebSession session;
    std::string hashDigest;
    SteadyTime idleEnds = 0;  // slides with every use
    SteadyTime ends = 0;      // kAbsoluteLimit after the log-in
  };
  bool Expired(const Entry& entry, SteadyTime now) const { return now > entry.idleEnds || now > entry.ends; }

  const IClock& clock_;
  const std::filesystem::path keptIn_;
  std::mutex mutex_;
  std::map<std::string, Entry> sessions_;  // by session id
  bool changed_ = false;
  bool used_ = false;
};
