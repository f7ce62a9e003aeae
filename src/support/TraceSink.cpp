#include "support/TraceSink.h"

#include <mutex>
#include <utility>

namespace KelUtil {

namespace {
std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}
TraceSinkFunction& Sink() {
  static TraceSinkFunction sink;
  return sink;
}
}  // namespace

TraceSinkFunction SetTraceSink(TraceSinkFunction sink) {
  std::lock_guard guard(SinkLock());
  return std::exchange(Sink(), std::move(sink));
}

void WriteTrace(std::string_view text) {
  // Held while the sink runs, so that a sink being replaced is never called afterwards.
  std::lock_guard guard(SinkLock());
  if (Sink()) Sink()(text);
}

}  // namespace KelUtil
