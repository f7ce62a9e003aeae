#pragma once
// The requests of one installation on their way to its box: at most one in flight, the
// others waiting in the order they were made. A box that stops answering must not make
// the queue grow: a new request of a parameter group replaces the waiting request of
// that group (the lights need only the latest state) and takes over its completions, so
// that the older writes are answered with the values actually sent; beyond kMaxWaiting
// a new request is refused.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "box/BoxTransport.h"

// One value a request carries to the box: the data point's quantity and its value.
struct CLuventoBoxSentValue {
  int type;
  double value;
};

// The value the request carried for the quantity; none when it carried none.
std::optional<double> SentValueOf(const std::vector<CLuventoBoxSentValue>& sent, int type);

struct CLuventoBoxRequest {
  static constexpr int kNoGroup = -1;
  int group = kNoGroup;  // requests of one group replace each other while waiting
  std::string query;
  std::string url;  // the full URL: the box's address, "?" and the query
  std::vector<CLuventoBoxSentValue> sent;
};

class CLuventoBoxRequestQueue {
 public:
  static constexpr std::size_t kMaxWaiting = 16;
  // ok: the box took the request; sent: what the request that was made carried.
  using Completion = std::function<void(bool ok, const std::vector<CLuventoBoxSentValue>& sent)>;
  // Judges a finished request and reports it; true when it counts as carried out.
  using Judge = std::function<bool(const CLuventoBoxResult& result, const std::string& query)>;

  CLuventoBoxRequestQueue(CLuventoBoxTransport& transport, std::shared_ptr<CLuventoBoxSession> session, Judge judge);
  // Cancels the request in flight and every waiting one, without completions.
  ~CLuventoBoxRequestQueue();
  CLuventoBoxRequestQueue(const CLuventoBoxRequestQueue&) = delete;
  CLuventoBoxRequestQueue& operator=(const CLuventoBoxRequestQueue&) = delete;

  // False when the request was refused because too many wait.
  bool Submit(CLuventoBoxRequest request, Completion completion);
  bool IsIdle() const { return !inFlight_ && waiting_.empty(); }
  std::size_t WaitingCount() const { return waiting_.size(); }

 private:
  struct Pending {
    CLuventoBoxRequest request;
    std::vector<Completion> completions;
  };

  void StartNext();
  void Finished(const CLuventoBoxResult& result);

  CLuventoBoxTransport* transport_;
  std::shared_ptr<CLuventoBoxSession> session_;
  Judge judge_;
  std::optional<Pending> inFlight_;
  CLuventoBoxTransport::Ticket ticket_ = 0;
  std::deque<Pending> waiting_;
};
