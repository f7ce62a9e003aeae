/*
 * Keeps the messages waiting for the broker in two lists ordered by arrival, states (bounded) and
 * kept (unbounded), under one topic index. Push replaces or appends, and Front and PopFront take
 * whichever list's head arrived first, so the two lists drain as one queue.
 */
#include "suite/mqtt/KelMqttOutbox.h"

#include <iterator>

CKelMqttOutbox::CKelMqttOutbox(std::size_t maxStates) : maxStates_(maxStates < 1 ? 1 : maxStates) {}

CKelMqttOutbox::Outcome CKelMqttOutbox::Push(CKelMqttMessage message, Kind kind) {
  // A topic already waiting only gets the new payload: it keeps its place, its arrival number and
  // its kind, so the kind passed now is ignored.
  if (auto found = byTopic_.find(message.topic); found != byTopic_.end()) {
    found->second->message.payload = std::move(message.payload);
    return Outcome::Replaced;
  }
  Outcome outcome = Outcome::Added;
  Queue& queue = kind == Kind::State ? states_ : kept_;
  // Example: with maxStates 2 and states A and B waiting, pushing state C gives up A;
  // never-given-up messages do not count here.
  if (kind == Kind::State && states_.size() >= maxStates_) {
    Erase(states_, states_.begin());
    outcome = Outcome::AddedGivingUpOldest;
  }
  queue.push_back({std::move(message), arrivals_++});
  auto entry = std::prev(queue.end());
  byTopic_.emplace(entry->message.topic, entry);
  return outcome;
}

const CKelMqttMessage& CKelMqttOutbox::Front() const { return FrontQueue().front().message; }

void CKelMqttOutbox::PopFront() {
  Queue& queue = FrontQueue();
  Erase(queue, queue.begin());
}

const CKelMqttOutbox::Queue& CKelMqttOutbox::FrontQueue() const {
  if (kept_.empty()) return states_;
  if (states_.empty()) return kept_;
  return kept_.front().arrival < states_.front().arrival ? kept_ : states_;
}

CKelMqttOutbox::Queue& CKelMqttOutbox::FrontQueue() {
  return const_cast<Queue&>(static_cast<const CKelMqttOutbox*>(this)->FrontQueue());
}

void CKelMqttOutbox::Erase(Queue& queue, Queue::iterator entry) {
  byTopic_.erase(entry->message.topic);  // before the key's text goes
  queue.erase(entry);
}
