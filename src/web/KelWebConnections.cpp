/*
 * Tracks every connection of the control page in a map keyed by the connection pointer, with a
 * count per source and a count of connections still waiting for request headers, all under one
 * mutex. Admit only reads those counts; Started then records the connection and counts it as
 * waiting and against its source. HeadersDone and AnswerDone move an entry out of and back into
 * waiting, LoggedIn takes it off its source's count, and Closed undoes whatever the entry still
 * holds. CutLate scans the entries and shuts down the sockets whose headers are overdue.
 */
#include "web/KelWebConnections.h"

#include <sys/socket.h>

#include "web/KelWebLoginThrottle.h"

CKelWebConnections::Admission CKelWebConnections::Admit(const std::string& address) const {
  std::lock_guard lock(mutex_);
  // Uses the same Source key that Started stores, so every address of one IPv6 /64 shares a single
  // count.
  if (auto it = perSource_.find(CKelWebLoginThrottle::Source(address));
      it != perSource_.end() && it->second >= kPerSource)
    return Admission::SourceFull;
  // With a total of 640, new connections are refused once 512 are waiting (512 + 128 >= 640); a
  // total of kReserve or less refuses every connection.
  if (waiting_ + kReserve >= total_) return Admission::WaitingFull;
  return Admission::Taken;
}

void CKelWebConnections::Started(const void* connection, int socket, const std::string& address) {
  std::lock_guard lock(mutex_);
  // A socket number seen again belongs to a new connection: the old one is gone.
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->second.socket == socket) {
      // Marking the stale entry keeps CutLate from shutting down the new connection through it;
      // that entry stays until Closed is called for its connection.
      it->second.socket = -1;
      break;
    }
  // The header deadline runs from now, and the entry starts waiting and not logged in.
  Entry entry{socket, CKelWebLoginThrottle::Source(address), true, clock_.Steady()};
  ++perSource_[entry.source];
  ++waiting_;
  entries_[connection] = std::move(entry);
}

void CKelWebConnections::HeadersDone(const void* connection) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(connection);
  // The waiting flag ensures waiting_ is decremented only once, however often this is called.
  if (it == entries_.end() || !it->second.waiting) return;
  it->second.waiting = false;
  --waiting_;
}

void CKelWebConnections::LoggedIn(const void* connection) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(connection);
  if (it == entries_.end() || it->second.loggedIn) return;
  it->second.loggedIn = true;
  // The loggedIn flag stops a second release here and makes Closed skip its own.
  Release(it->second.source);
}

void CKelWebConnections::Release(const std::string& source) {
  // Erasing at zero keeps perSource_ from keeping a key for every source ever seen.
  if (auto it = perSource_.find(source); it != perSource_.end() && --it->second == 0) perSource_.erase(it);
}

void CKelWebConnections::AnswerDone(const void* connection) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(connection);
  // Only a connection that is not waiting starts waiting again, and resetting since gives the next
  // request a full deadline.
  if (it == entries_.end() || it->second.waiting) return;
  it->second.waiting = true;
  it->second.since = clock_.Steady();
  ++waiting_;
}

void CKelWebConnections::Closed(const void* connection) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(connection);
  if (it == entries_.end()) return;
  // Gives back exactly the counts this entry still holds.
  if (it->second.waiting) --waiting_;
  if (!it->second.loggedIn) Release(it->second.source);
  entries_.erase(it);
}

std::size_t CKelWebConnections::CutLate() {
  std::lock_guard lock(mutex_);
  const SteadyTime now = clock_.Steady();
  std::size_t cut = 0;
  for (auto& [connection, entry] : entries_) {
    // Skips entries that are not waiting and those already cut or superseded (socket -1); the
    // deadline is converted from milliseconds into clock units.
    if (!entry.waiting || entry.socket < 0 || now - entry.since <= kHeaderDeadlineMs * filetime::kPerMillisecond)
      continue;
    // Shut down, not closed: the socket stays the library's until it ends the connection.
    ::shutdown(entry.socket, SHUT_RDWR);
    // The entry stays in the map until Closed, but it can no longer be cut again.
    entry.socket = -1;
    ++cut;
  }
  return cut;
}
