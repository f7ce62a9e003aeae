#pragma once
// Which broker the gateway tries next, and how long it waits first. It starts with the
// first broker and stays with the one that accepted; a failed attempt moves on to the next
// at once, and only after every broker has failed in turn does it wait, doubling the wait
// from the shortest to the longest. A lost connection moves on to the next broker at once
// (the lost one is most likely gone) and starts the waits afresh.
#include <chrono>
#include <cstddef>
#include <vector>

#include "suite/mqtt/KelMqttSettings.h"

class CKelMqttBrokerRotation {
 public:
  // At least one broker.
  CKelMqttBrokerRotation(std::vector<CKelMqttBroker> brokers, std::chrono::milliseconds shortestWait,
                         std::chrono::milliseconds longestWait);

  const CKelMqttBroker& Current() const { return brokers_[current_]; }
  std::size_t CurrentIndex() const { return current_; }
  const std::vector<CKelMqttBroker>& Brokers() const { return brokers_; }

  // The current broker accepted the connection.
  void Connected();
  // The attempt on the current broker failed: moves on and gives the wait before trying.
  std::chrono::milliseconds AttemptFailed();
  // The connection to the current broker was lost: moves on, with the waits afresh.
  std::chrono::milliseconds ConnectionLost();
  // Every broker has failed since the last connection (or the start).
  bool NoneReachable() const { return failedSinceConnected_ >= brokers_.size(); }

 private:
  std::vector<CKelMqttBroker> brokers_;
  std::chrono::milliseconds shortest_;
  std::chrono::milliseconds longest_;
  std::chrono::milliseconds wait_;
  std::size_t current_ = 0;
  std::size_t failedThisRound_ = 0;
  std::size_t failedSinceConnected_ = 0;
};
