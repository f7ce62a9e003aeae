#pragma once
// Where components hand texts meant for the trace log. The trace log installs itself as
// the sink when it starts; until then (and in tools and tests without one) texts are
// dropped. Safe to call from any thread.
#include <functional>
#include <string_view>

namespace KelUtil {

using TraceSinkFunction = std::function<void(std::string_view text)>;

// Replaces the sink; an empty function drops texts again. Returns the previous sink so
// that a test can put it back.
TraceSinkFunction SetTraceSink(TraceSinkFunction sink);
void WriteTrace(std::string_view text);

// While one lives, what this thread traces was caused from outside (refused requests,
// failed log-ins, foreign topics): the trace keeps such lines apart, in a share of their
// own, so that a flood of them cannot push out the program's own lines.
class TraceFromOutside {
 public:
  TraceFromOutside();
  ~TraceFromOutside();
  TraceFromOutside(const TraceFromOutside&) = delete;
  TraceFromOutside& operator=(const TraceFromOutside&) = delete;

 private:
  bool before_;
};
bool TracingFromOutside();
// For a catch (...) that goes on: writes "<where>: <what was thrown>" (a result code's
// text, an exception's message) so that nothing caught vanishes without a line.
void TraceCaughtException(std::string_view where);

}  // namespace KelUtil
