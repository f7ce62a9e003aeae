/*
 * Both methods read the steady clock and compare each key's period start with the period, under
 * one mutex: Note decides what to say for each occurrence, Due collects the counts of keys that
 * fell silent.
 */
#include "platform/LineSummary.h"

std::optional<std::uint64_t> CLineSummary::Note(const std::string& key) {
  std::lock_guard lock(mutex_);
  const SteadyTime now = clock_.Steady();
  const SteadyTime period = static_cast<SteadyTime>(period_.count()) * filetime::kPerMillisecond;
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    if (entries_.size() >= kMaxKeys)
      std::erase_if(entries_, [&](const auto& e) { return e.second.counted == 0 && now - e.second.since >= period; });
    if (entries_.size() >= kMaxKeys) it = entries_.find(kOtherKey);
    if (it == entries_.end()) {
      entries_.emplace(entries_.size() >= kMaxKeys ? kOtherKey : key, Entry{now, 0});
      return 0;
    }
  }
  Entry& entry = it->second;
  if (now - entry.since < period) {
    ++entry.counted;
    return std::nullopt;
  }
  const std::uint64_t since = entry.counted;
  entry = Entry{now, 0};
  // Example: three occurrences counted after a line said in full make the first one after the
  // period return 4, itself included; a key with none counted returns 0.
  return since == 0 ? 0 : since + 1;
}

std::vector<std::pair<std::string, std::uint64_t>> CLineSummary::Due() {
  std::lock_guard lock(mutex_);
  const SteadyTime now = clock_.Steady();
  const SteadyTime period = static_cast<SteadyTime>(period_.count()) * filetime::kPerMillisecond;
  std::vector<std::pair<std::string, std::uint64_t>> due;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (now - it->second.since < period) {
      ++it;
    } else if (it->second.counted == 0) {
      it = entries_.erase(it);  // quiet for a period: the next is said in full
    } else {
      due.emplace_back(it->first, it->second.counted);
      it->second = Entry{now, 0};
      ++it;
    }
  }
  return due;
}
