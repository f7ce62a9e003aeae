#pragma once
// Which connections the control page takes, and how long one may take to say what it
// wants. A source (an address, an IPv6 address by its /64) holds at most kPerSource
// connections; connections still waiting for their request's headers (and their TLS
// handshake) hold at most the total less kReserve, so that what has got through (the
// pages of logged-in users, their live streams) always finds room; and a request's
// headers must be complete kHeaderDeadlineMs after the connection or the previous answer,
// however slowly they trickle in, or the connection is cut. A connection that has shown a
// valid session no longer counts against its source's share: the phones of a building
// behind one address (a NAT) are bounded only by the page's total, and the per-source
// bound holds against what comes without an account.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/Clock.h"

class CKelWebConnections {
 public:
  static constexpr std::size_t kPerSource = 32;
  static constexpr std::size_t kReserve = 128;
  static constexpr std::uint64_t kHeaderDeadlineMs = 10000;

  CKelWebConnections(const IClock& clock, std::size_t total) : clock_(clock), total_(total) {}

  enum class Admission { Taken, SourceFull, WaitingFull };
  // Whether a new connection from this address may come in.
  Admission Admit(const std::string& address) const;
  void Started(const void* connection, int socket, const std::string& address);
  // Its request's headers are complete; then the next request's may begin.
  void HeadersDone(const void* connection);
  // Its request carries a valid session: from now on it no longer counts for its source.
  void LoggedIn(const void* connection);
  void AnswerDone(const void* connection);
  void Closed(const void* connection);
  // Shuts down the connections whose headers are late (their threads then end them);
  // how many.
  std::size_t CutLate();

 private:
  struct Entry {
    int socket = -1;
    std::string source;
    bool waiting = true;  // for its request's headers
    SteadyTime since = 0;
    bool loggedIn = false;
  };
  // Under mutex_: one connection less for the source.
  void Release(const std::string& source);

  const IClock& clock_;
  const std::size_t total_;
  mutable std::mutex mutex_;
  std::map<const void*, Entry> entries_;
  std::map<std::string, std::size_t> perSource_;
  std::size_t waiting_ = 0;
};
