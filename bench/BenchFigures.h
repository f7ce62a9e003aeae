#pragma once
// Figures the benchmarks of the real processes share: a percentile of a sample and a
// process's CPU time.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace bench_figures {

// The value below which the share p of the sample lies (0 for an empty sample).
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The CPU time (user and system) in seconds of a process so far, or of one of its
// threads when `thread` is given (the main thread's id is the process's).
inline double CpuSeconds(pid_t pid, pid_t thread = 0) {
  std::ifstream stat(thread ? "/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/stat"
                            : "/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  // After the command's ")" come the fields from the state (3rd) on; utime and stime are the 14th and 15th.
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;
  unsigned long long user = 0, system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace bench_figures
