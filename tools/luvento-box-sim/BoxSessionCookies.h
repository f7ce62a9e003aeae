#pragma once
// The box's session cookie: issued to every client that does not bring one the box
// knows, so that a client with a cookie store sends it back on later requests. The
// remembered ids are bounded; the oldest are forgotten first.
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>

class BoxSessionCookies {
 public:
  static constexpr const char* kName = "boxsession";
  static constexpr std::size_t kRemembered = 4096;

  bool IsKnown(const std::string& id) const;
  // A new random id, remembered.
  std::string Issue();
  // The Set-Cookie header value for an id.
  static std::string HeaderValue(const std::string& id);

 private:
  mutable std::mutex mutex_;
  std::unordered_set<std::string> known_;
  std::deque<std::string> order_;
};
