#pragma once
// What waits for the broker. Everything the gateway publishes is retained, so the broker
// needs only the newest message of a topic: a newer one takes the place of the one that
// waits (a topic written without pause still goes out in its turn, with its last value),
// and topics leave in the order they first came. Data point and light states count
// against the bound: beyond it the state that has waited longest is given up. Messages
// that must never be given up (availability, discovery, the connection; a few per
// installation) wait beside them, outside the bound.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string_view>
#include <unordered_map>

#include "suite/mqtt/KelMqttPayload.h"

class CKelMqttOutbox {
 public:
  enum class Kind { State, NeverGivenUp };
  enum class Outcome { Added, Replaced, AddedGivingUpOldest };

  explicit CKelMqttOutbox(std::size_t maxStates);

  // A topic keeps the kind it came with while it waits.
  Outcome Push(CKelMqttMessage message, Kind kind);
  bool Empty() const { return states_.empty() && kept_.empty(); }
  std::size_t Size() const { return states_.size() + kept_.size(); }
  // The message whose topic has waited longest; only when not empty.
  const CKelMqttMessage& Front() const;
  void PopFront();

 private:
  struct Entry {
    CKelMqttMessage message;
    std::uint64_t arrival;
  };
  using Queue = std::list<Entry>;

  Queue& FrontQueue();
  const Queue& FrontQueue() const;
  void Erase(Queue& queue, Queue::iterator entry);

  std::size_t maxStates_;
  std::uint64_t arrivals_ = 0;
  Queue states_;
  Queue kept_;
  // Keys view the topics inside the entries, whose addresses a list never moves.
  std::unordered_map<std::string_view, Queue::iterator> byTopic_;
};
