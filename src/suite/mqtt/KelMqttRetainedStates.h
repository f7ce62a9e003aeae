#pragma once
// The newest state of every data point and light the gateway has published, so that it can
// publish them all again after each connection: a broker that lost its retained messages,
// or a cluster node that had not yet taken them, ends up holding them again. One entry per
// topic, in the order the topics first came, up to a bound.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "suite/mqtt/KelMqttPayload.h"

class CKelMqttRetainedStates {
 public:
  explicit CKelMqttRetainedStates(std::size_t maxTopics) : maxTopics_(maxTopics) {}

  // False when the topic is new and the bound is reached: its state is not kept.
  bool Remember(const CKelMqttMessage& state);
  const std::vector<CKelMqttMessage>& All() const { return states_; }

 private:
  std::size_t maxTopics_;
  std::vector<CKelMqttMessage> states_;
  std::unordered_map<std::string, std::size_t> byTopic_;
};
