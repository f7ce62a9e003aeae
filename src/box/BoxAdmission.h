#pragma once
// Which waiting box request goes onto the network next. Requests wait here, in the order
// they were made, until a place is free, so that a request's time-outs count only from
// the moment it is on a connection and none fails untried behind a busy network.
//
// "places" requests may be under way at once. A box that keeps a request longer than
// kSlowAfter, or whose last request failed, is suspect: its running request no longer
// takes a place from the boxes that answer, and the suspect boxes' new requests share
// a quarter of the places among themselves. So a building with many dead boxes keeps
// its live ones going, and the dead ones are still tried, fairly, in turn.
//
// The transfer thread's own bookkeeping: no locking, no network, time given by the caller.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

class CLuventoBoxAdmission {
 public:
  using Ticket = std::uint64_t;
  using Time = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kSlowAfter{1000};

  // places: requests under way at once to boxes that answer; 0: no bound.
  explicit CLuventoBoxAdmission(long places) : places_(places) {}

  // Waits for a place; suspect: the request's box is known not to answer.
  void Queue(Ticket ticket, bool suspect);
  // The next request that may start now, taken off the line and counted as under way.
  std::optional<Ticket> StartNext(Time now);
  // Forgets a waiting or running request (finished or cancelled); its place is free.
  void Forget(Ticket ticket);
  // The running requests that have just become slow; their places are free.
  std::vector<Ticket> TakeSlow(Time now);
  // When the next running request would become slow; none when none can.
  std::optional<Time> NextSlowAt() const;

  std::size_t WaitingCount() const { return waiting_.size(); }
  std::size_t RunningCount() const { return running_.size(); }

 private:
  struct Transfer {
    bool suspectLane;
    bool slow;
    Time since;
  };
  long SuspectPlaces() const { return places_ <= 0 ? 0 : (places_ + 3) / 4; }
  bool PlaceFree() const { return places_ <= 0 || placesTaken_ < places_; }
  std::optional<Ticket> PopLive(std::deque<Ticket>& line);

  long places_;
  long placesTaken_ = 0;                      // running and not slow
  long suspectRunning_ = 0;                   // running, started from the suspect line
  std::deque<Ticket> answering_, suspect_;    // may hold forgotten tickets: skipped
  std::unordered_map<Ticket, bool> waiting_;  // ticket -> from the suspect line
  std::unordered_map<Ticket, Transfer> running_;
  std::deque<std::pair<Time, Ticket>> startOrder_;  // oldest first: who turns slow next
};
