/*
 * Keeps one state per topic in a vector in first-arrival order, found through a topic-to-index
 * map; a known topic only has its payload replaced, and a new topic is refused once the bound is
 * reached.
 */
#include "suite/mqtt/KelMqttRetainedStates.h"

bool CKelMqttRetainedStates::Remember(const CKelMqttMessage& state) {
  if (auto found = byTopic_.find(state.topic); found != byTopic_.end()) {
    states_[found->second].payload = state.payload;
    return true;
  }
  if (states_.size() >= maxTopics_) return false;
  byTopic_.emplace(state.topic, states_.size());
  states_.push_back(state);
  return true;
}
