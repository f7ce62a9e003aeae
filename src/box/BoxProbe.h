#pragma once
// One request to a box without parameters, to see whether an address and its credentials
// reach the box before they are kept: the answer's status, how long it took and the
// library's text. It runs on a transport of its own, so that it never waits in the line
// of the installations' requests.
#include <chrono>
#include <functional>
#include <string>

#include "box/BoxSettings.h"
#include "box/BoxTransport.h"

class CLuventoBoxProbe {
 public:
  struct Outcome {
    CLuventoBoxResult result;
    std::chrono::milliseconds took{0};
  };
  using Done = std::function<void(const Outcome&)>;

  explicit CLuventoBoxProbe(const CLuventoBoxSettings& settings = {});

  // A GET of the address (without credentials in it) on a new session; done runs from
  // DispatchCompletions. False when a probe is under way or no session could be made.
  bool Start(const std::string& address, const std::string& userName, const std::string& password, Done done);
  bool IsBusy() const { return transport_.OutstandingCount() != 0; }
  // Raised while the finished probe waits for DispatchCompletions.
  int CompletionFd() const { return transport_.CompletionFd(); }
  void DispatchCompletions() { transport_.DispatchCompletions(); }

  // "reached (HTTP 200, 12 ms).", "credentials refused (HTTP 401, 9 ms): ...",
  // "no answer (after 5000 ms): ..." and the like.
  static std::string Describe(const Outcome& outcome);

 private:
  CLuventoBoxSettings settings_;
  CLuventoBoxTransport transport_;
};
