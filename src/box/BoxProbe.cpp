/*
 * Runs one probe at a time on a transport of its own and turns the result into one line of text.
 * The time is measured from Start until the callback runs inside DispatchCompletions, so it
 * includes any delay before dispatch.
 */
#include "box/BoxProbe.h"

#include <memory>

// The 1 gives the transport's admission a single place.
CLuventoBoxProbe::CLuventoBoxProbe(const CLuventoBoxSettings& settings) : settings_(settings), transport_(1) {}

bool CLuventoBoxProbe::Start(const std::string& address, const std::string& userName, const std::string& password,
                             Done done) {
  if (IsBusy()) return false;
  std::shared_ptr<CLuventoBoxSession> session = CLuventoBoxSession::Open(address, userName, password, settings_);
  if (!session) return false;
  const auto started = std::chrono::steady_clock::now();
  // The transport keeps the session for the transfer, so the local shared_ptr may go when Start
  // returns.
  transport_.Start(session, address, [started, done = std::move(done)](const CLuventoBoxResult& result) {
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (done) done({result, took});
  });
  return true;
}

std::string CLuventoBoxProbe::Describe(const Outcome& outcome) {
  const std::string took = std::to_string(outcome.took.count()) + " ms";
  const CLuventoBoxResult& r = outcome.result;
  // A failure with no HTTP status means nothing answered, such as a refused connection or a
  // time-out.
  if (r.code != 0 && r.httpStatus == 0) return "no answer (after " + took + "): " + r.error;
  const std::string status = "(HTTP " + std::to_string(r.httpStatus) + ", " + took + ")";
  // 401 is tested before the ranges, so refused credentials get their own sentence rather than the
  // 400 one.
  if (r.httpStatus == 401) return "credentials refused " + status + ": check the user name and password.";
  if (r.httpStatus >= 300 && r.httpStatus < 400)
    return "reached " + status + ", but the box sends its requests elsewhere (not followed); check the path.";
  if (r.httpStatus >= 400) return "reached " + status + ", but the box takes no requests at this path.";
  // A status below 300 whose transfer still failed, such as a time-out while the body was read.
  if (r.code != 0) return "reached " + status + ": " + r.error;
  return "reached " + status + ".";
}
