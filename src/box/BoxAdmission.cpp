/*
 * Keeps two first-in-first-out lines of tickets, answering and suspect. waiting_ decides which
 * tickets are still live: Forget only erases from the maps, and PopLive drops the stale heads
 * later. StartNext takes the older of the two live heads within the place bounds. TakeSlow walks
 * startOrder_ oldest first and gives back the places of requests running longer than kSlowAfter.
 * The caller runs TakeSlow before StartNext with the same now.
 */
#include "box/BoxAdmission.h"

void CLuventoBoxAdmission::Queue(Ticket ticket, bool suspect) {
  waiting_.emplace(ticket, suspect);
  (suspect ? suspect_ : answering_).push_back(ticket);
}

std::optional<CLuventoBoxAdmission::Ticket> CLuventoBoxAdmission::PopLive(std::deque<Ticket>& line) {
  while (!line.empty() && !waiting_.count(line.front())) line.pop_front();  // cancelled meanwhile
  if (line.empty()) return std::nullopt;
  return line.front();
}

std::optional<CLuventoBoxAdmission::Ticket> CLuventoBoxAdmission::StartNext(Time now) {
  if (!PlaceFree()) return std::nullopt;
  std::optional<Ticket> answering = PopLive(answering_);
  std::optional<Ticket> suspect = PopLive(suspect_);
  // With places_ 10, SuspectPlaces is (10+3)/4 = 3. With three suspect requests running, the
  // suspect head waits while an answering one may still start. With places_ 0 there is no bound.
  if (suspect && places_ > 0 && suspectRunning_ >= SuspectPlaces()) suspect.reset();
  // Tickets count up: the smaller one was made first.
  const bool takeSuspect = suspect && (!answering || *suspect < *answering);
  if (!takeSuspect && !answering) return std::nullopt;
  const Ticket ticket = takeSuspect ? *suspect : *answering;
  (takeSuspect ? suspect_ : answering_).pop_front();
  waiting_.erase(ticket);
  running_.emplace(ticket, Transfer{takeSuspect, false, now});
  startOrder_.emplace_back(now, ticket);
  ++placesTaken_;
  if (takeSuspect) ++suspectRunning_;
  return ticket;
}

void CLuventoBoxAdmission::Forget(Ticket ticket) {
  if (waiting_.erase(ticket)) return;
  auto it = running_.find(ticket);
  if (it == running_.end()) return;
  // A slow request already gave its place back in TakeSlow; taking it again would drive
  // placesTaken_ below the true count.
  if (!it->second.slow) --placesTaken_;
  if (it->second.suspectLane) --suspectRunning_;
  running_.erase(it);
}

std::vector<CLuventoBoxAdmission::Ticket> CLuventoBoxAdmission::TakeSlow(Time now) {
  std::vector<Ticket> slow;
  while (!startOrder_.empty()) {
    const auto [since, ticket] = startOrder_.front();
    auto it = running_.find(ticket);
    if (it != running_.end() && !it->second.slow) {
      // Start times in startOrder_ never decrease, so the first entry still too young ends the
      // walk. Entries for forgotten or already slow tickets are dropped.
      if (now - since < kSlowAfter) break;
      it->second.slow = true;
      --placesTaken_;
      slow.push_back(ticket);
    }
    startOrder_.pop_front();
  }
  return slow;
}

std::optional<CLuventoBoxAdmission::Time> CLuventoBoxAdmission::NextSlowAt() const {
  // Unlike TakeSlow, this prunes nothing: stale entries are only skipped.
  for (const auto& [since, ticket] : startOrder_) {
    auto it = running_.find(ticket);
    if (it != running_.end() && !it->second.slow) return since + kSlowAfter;
  }
  return std::nullopt;
}
