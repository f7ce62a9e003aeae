#pragma once
// The control page's log-in sessions: a random token (the cookie's value) per log-in,
// with the user's name and whether the user holds the edit right. A session not used for
// kIdleLimit ends. At most kMaxSessions are kept: beyond that the one unused longest
// ends, and the caller is told so that it can report it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Clock.h"

struct CKelWebSession {
  std::string user;
  bool mayEdit = false;
};

class CKelWebSessions {
 public:
  static constexpr std::uint64_t kIdleLimitMs = 8ull * 60 * 60 * 1000;
  static constexpr std::size_t kMaxSessions = 4096;

  explicit CKelWebSessions(const IClock& clock) : clock_(clock) {}

  // The new session's token; evicted tells whether an older session had to end for it.
  std::string Open(CKelWebSession session, bool* evicted = nullptr);
  // The session of a token still in use; using it keeps it alive.
  std::optional<CKelWebSession> Find(const std::string& token);
  void Close(const std::string& token);

 private:
  struct Entry {
    CKelWebSession session;
    SteadyTime lastUsed = 0;
  };
  void DropIdle(SteadyTime now);

  const IClock& clock_;
  std::mutex mutex_;
  std::map<std::string, Entry> sessions_;
};
