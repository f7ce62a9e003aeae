/*
 * Routes trace texts to one process-wide sink: SetTraceSink swaps it and WriteTrace calls it, both
 * under one mutex, and both live as function-local statics so they exist on first use. A
 * thread-local flag, set by TraceFromOutside scopes and read by TracingFromOutside, marks texts
 * caused from outside.
 */
#include "support/TraceSink.h"

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "platform/ComError.h"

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
thread_local bool fromOutside = false;
}  // namespace

// Keeps the previous flag so that nested scopes restore it in turn.
TraceFromOutside::TraceFromOutside() : before_(std::exchange(fromOutside, true)) {}
TraceFromOutside::~TraceFromOutside() { fromOutside = before_; }
bool TracingFromOutside() { return fromOutside; }

TraceSinkFunction SetTraceSink(TraceSinkFunction sink) {
  std::lock_guard guard(SinkLock());
  return std::exchange(Sink(), std::move(sink));
}

void WriteTrace(std::string_view text) {
  // Held while the sink runs, so that a sink being replaced is never called afterwards.
  std::lock_guard guard(SinkLock());
  if (Sink()) Sink()(text);
}

void TraceCaughtException(std::string_view where) {
  std::string what;
  try {
    // Rethrows the exception being handled, so this must run inside a catch block.
    throw;
  } catch (const ComError& e) {
    what = "error " + FormatHResult(e.Error());
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  WriteTrace(std::string(where) + ": " + what);
}

}  // namespace KelUtil
