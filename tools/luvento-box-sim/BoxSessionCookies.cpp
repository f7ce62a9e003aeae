/*
 * Issues random hex session ids and remembers the newest kRemembered of them, in a set for lookup
 * and a queue for their age, both guarded by one mutex.
 */
#include "BoxSessionCookies.h"

#include <random>

bool BoxSessionCookies::IsKnown(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return known_.count(id) != 0;
}

std::string BoxSessionCookies::Issue() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string id;
  // Eight draws of four bytes each, two hex digits a byte, give an id of 64 characters.
  for (int i = 0; i < 8; ++i) {
    unsigned word = random();
    for (int n = 0; n < 4; ++n, word >>= 8) {
      id += kHex[(word >> 4) & 0xf];
      id += kHex[word & 0xf];
    }
  }
  std::lock_guard lock(mutex_);
  known_.insert(id);
  order_.push_back(id);
  // Once a new id makes 4097, the oldest leaves both the set and the queue.
  if (order_.size() > kRemembered) {
    known_.erase(order_.front());
    order_.pop_front();
  }
  return id;
}

std::string BoxSessionCookies::HeaderValue(const std::string& id) {
  return std::string(kName) + "=" + id + "; Path=/; HttpOnly";
}
