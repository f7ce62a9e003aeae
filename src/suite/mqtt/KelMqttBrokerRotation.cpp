#include "suite/mqtt/KelMqttBrokerRotation.h"

#include <algorithm>

CKelMqttBrokerRotation::CKelMqttBrokerRotation(std::vector<CKelMqttBroker> brokers,
                                               std::chrono::milliseconds shortestWait,
                                               std::chrono::milliseconds longestWait)
    : brokers_(std::move(brokers)),
      shortest_(std::max(shortestWait, std::chrono::milliseconds(1))),
      longest_(std::max(longestWait, shortest_)),
      wait_(shortest_) {
  if (brokers_.empty()) brokers_.push_back({});
}

void CKelMqttBrokerRotation::Connected() {
  failedThisRound_ = 0;
  failedSinceConnected_ = 0;
  wait_ = shortest_;
}

std::chrono::milliseconds CKelMqttBrokerRotation::AttemptFailed() {
  current_ = (current_ + 1) % brokers_.size();
  ++failedSinceConnected_;
  if (++failedThisRound_ < brokers_.size()) return std::chrono::milliseconds(0);
  failedThisRound_ = 0;
  const std::chrono::milliseconds wait = wait_;
  wait_ = std::min(wait_ * 2, longest_);
  return wait;
}

std::chrono::milliseconds CKelMqttBrokerRotation::ConnectionLost() {
  // The lost broker counts as the round's first failure: with a single broker the wait
  // comes at once, with several the others are tried first.
  Connected();
  return AttemptFailed();
}
