#pragma once
// Runs the box requests of the whole program at once: one thread owns a libcurl multi
// handle and drives every transfer; the thread that starts requests (the user-interface
// thread) hands them over through an inbox and gets them back, finished, through an
// outbox and a signal its event loop watches. Completions run only in
// DispatchCompletions, on the thread that calls it.
//
// Starting and cancelling never wait for the network; a cancelled request never
// completes. The caller keeps at most one request per session in flight. Requests wait
// for a place on the network in this thread's own line (CLuventoBoxAdmission), so their
// time-outs count from the moment they are handed to a connection.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "box/BoxAdmission.h"
#include "box/BoxSession.h"
#include "platform/EventSignal.h"

struct CLuventoBoxResult {
  int code = 0;          // libcurl's result code
  std::string error;     // libcurl's text for the code; empty on success
  long httpStatus = 0;   // the answer's status; 0 when none came
};

class CLuventoBoxTransport {
 public:
  using Done = std::function<void(const CLuventoBoxResult&)>;
  using Ticket = std::uint64_t;

  // maxConnections: requests under way at once to boxes that answer, and idle connections
  // kept open (0: no bound).
  explicit CLuventoBoxTransport(long maxConnections);
  // Drops whatever is in flight, without completions.
  ~CLuventoBoxTransport();
  CLuventoBoxTransport(const CLuventoBoxTransport&) = delete;
  CLuventoBoxTransport& operator=(const CLuventoBoxTransport&) = delete;

  // A GET of url on the session; done runs from DispatchCompletions.
  Ticket Start(std::shared_ptr<CLuventoBoxSession> session, const std::string& url, Done done);
  // The request ends without its completion; it is taken off the network soon after.
  void Cancel(Ticket ticket);

  // Raised while finished requests wait for DispatchCompletions.
  int CompletionFd() const { return finished_.Fd(); }
  // Runs the completions of every request finished so far; their number.
  int DispatchCompletions();
  // For callers without an event loop (the companion, tests): dispatches until pending()
  // is false or the time is up; false on time-out.
  bool WaitUntil(const std::function<bool()>& pending, std::chrono::milliseconds limit);
  // Requests started and neither completed nor cancelled.
  std::size_t OutstandingCount() const { return done_.size(); }

 private:
  struct Command {
    Ticket ticket;
    std::shared_ptr<CLuventoBoxSession> session;  // none: cancel
    std::string url;
  };
  struct Finished {
    Ticket ticket;
    CLuventoBoxResult result;
  };

  // What the transfer thread holds: requests waiting for a place, and those under way.
  struct Lines {
    explicit Lines(long places) : admission(places) {}
    CLuventoBoxAdmission admission;
    std::unordered_map<Ticket, Command> waiting;
    std::unordered_map<Ticket, std::shared_ptr<CLuventoBoxSession>> inFlight;
  };
  void Run();
  void TakeInbox(Lines& lines);
  void StartAdmitted(Lines& lines);
  void TakeFinished(Lines& lines);
  void Post(Command command);
  void Fail(Ticket ticket, CLuventoBoxResult result);

  long maxConnections_;
  void* multi_;
  CEventSignal finished_;
  std::mutex mutex_;
  std::vector<Command> inbox_;
  std::vector<Finished> outbox_;
  std::atomic<bool> stopping_{false};
  Ticket nextTicket_ = 1;
  // The caller's thread only.
  std::unordered_map<Ticket, Done> done_;
  std::thread thread_;
};
