#pragma once
// When the running sequences step next, earliest first, so that a tick looks only at the
// sequences that are due, whatever the number running. An entry names its installation
// and the start it belongs to: entries of a sequence stopped or started again since are
// passed over by the caller and dropped.
#include <cstddef>
#include <cstdint>
#include <queue>
#include <vector>

#include "platform/Clock.h"
#include "platform/Guid.h"

class CLuventoSequenceSchedule {
 public:
  struct Entry {
    SteadyTime at;
    GUID installation;
    std::uint64_t start;  // which start of a sequence on the installation
  };

  void Plan(const Entry& entry) { due_.push(entry); }
  // The entries due at `now`, earliest first; they leave the schedule.
  std::vector<Entry> TakeDue(SteadyTime now);
  void Clear() { due_ = {}; }
  std::size_t Size() const { return due_.size(); }

 private:
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const { return a.at > b.at; }
  };
  std::priority_queue<Entry, std::vector<Entry>, Later> due_;
};
