#pragma once
// Lines caused from outside (a flood of refused messages, requests or log-ins) must not
// bury the program's own: per key (a source and a kind) the first occurrence is said in
// full, those that follow within the period are only counted, and the first one after the
// period says how many there were. At most kMaxKeys keys are told apart; beyond that new
// keys share one count.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Clock.h"

class CLineSummary {
 public:
  static constexpr std::size_t kMaxKeys = 1024;
  static constexpr const char* kOtherKey = "";

  explicit CLineSummary(const IClock& clock, std::chrono::milliseconds period = std::chrono::minutes(1))
      : clock_(clock), period_(period) {}

  // 0: say this one in full. n > 0: say that n occurred (this one included) since the
  // last line. Nothing: only counted.
  std::optional<std::uint64_t> Note(const std::string& key);
  // The keys whose period has passed with occurrences counted and none since to say them,
  // with their counts: a flood that stops is still told in full.
  std::vector<std::pair<std::string, std::uint64_t>> Due();

 private:
  struct Entry {
    SteadyTime since = 0;
    std::uint64_t counted = 0;
  };
  const IClock& clock_;
  const std::chrono::milliseconds period_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};
