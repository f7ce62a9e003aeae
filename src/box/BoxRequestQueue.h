#pragma once
// The requests of one installation on their way to its box: at most one in flight, the
// others waiting in the order they were made. Newest of a kind wins: a new request of a
// parameter group removes the waiting request of that group and joins the end of the
// line with its completions, so the last request the box receives carries the last
// write made, and the older writes are answered with the values actually sent. A box
// that stops answering must not make the queue grow: completions are kept once per
// answer key (one per data point and caller, not one per write), and beyond kMaxWaiting
// a request of no group is refused.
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
  std::string query;     // sent to the box's address current when the request starts
  std::vector<CLuventoBoxSentValue> sent;
  // False for the requests in the middle of a fade: counted by the fade, not listed one
  // by one when they go through (a failure is listed all the same).
  bool listed = true;
  // The check of an idle box: the address without parameters, as the settings' Test sends.
  bool probe = false;
};

class CLuventoBoxRequestQueue {
 public:
  static constexpr std::size_t kMaxWaiting = 16;
  // ok: the box took the request; sent: what the request that was made carried.
  using Completion = std::function<void(bool ok, const std::vector<CLuventoBoxSentValue>& sent)>;
  // Judges a finished request and reports it; true when it counts as carried out.
  using Judge = std::function<bool(const CLuventoBoxResult& result, const CLuventoBoxRequest& request)>;

  CLuventoBoxRequestQueue(CLuventoBoxTransport& transport, std::shared_ptr<CLuventoBoxSession> session,
                          std::string address, Judge judge);
  // Cancels the request in flight and every waiting one, without completions.
  ~CLuventoBoxRequestQueue();
  CLuventoBoxRequestQueue(const CLuventoBoxRequestQueue&) = delete;
  CLuventoBoxRequestQueue& operator=(const CLuventoBoxRequestQueue&) = delete;

  // False when the request was refused because too many wait. A completion with the same
  // answer key as one the replaced request kept takes its place.
  bool Submit(CLuventoBoxRequest request, Completion completion, const std::string& answerKey = {});
  // The requests that start from now on go to `address` on `session` (new credentials or
  // a new box: its cookies and Digest state start afresh); the one in flight runs on.
  void UseSession(std::shared_ptr<CLuventoBoxSession> session, std::string address);
  bool IsIdle() const { return !inFlight_ && waiting_.empty(); }
  std::size_t WaitingCount() const { return waiting_.size(); }

 private:
  struct KeyedCompletion {
    std::string key;
    Completion run;
  };
  struct Pending {
    CLuventoBoxRequest request;
    std::vector<KeyedCompletion> completions;
    void Add(Completion completion, const std::string& key);
  };

  void StartNext();
  void Finished(const CLuventoBoxResult& result);

  CLuventoBoxTransport* transport_;
  std::shared_ptr<CLuventoBoxSession> session_;
  std::string address_;
  Judge judge_;
  std::optional<Pending> inFlight_;
  CLuventoBoxTransport::Ticket ticket_ = 0;
  std::deque<Pending> waiting_;
};
