/*
 * Keeps one installation's requests in a line with at most one in flight on the shared transport.
 * Submit merges by group: the waiting request of the same group is removed, and the new one goes
 * to the end with the old completions, one per answer key. Whenever nothing is in flight,
 * StartNext starts the head. Finished runs from the transport's dispatch and starts the next
 * request before calling judge and the completions. Every completion gets the values the request
 * that went out carried.
 */
#include "box/BoxRequestQueue.h"

#include <algorithm>

// The first value of the type wins; later duplicates are ignored.
std::optional<double> SentValueOf(const std::vector<CLuventoBoxSentValue>& sent, int type) {
  auto it = std::find_if(sent.begin(), sent.end(), [type](const CLuventoBoxSentValue& v) { return v.type == type; });
  return it == sent.end() ? std::nullopt : std::optional<double>(it->value);
}

CLuventoBoxRequestQueue::CLuventoBoxRequestQueue(CLuventoBoxTransport& transport,
                                                 std::shared_ptr<CLuventoBoxSession> session, std::string address,
                                                 Judge judge)
    : transport_(&transport), session_(std::move(session)), address_(std::move(address)), judge_(std::move(judge)) {}

CLuventoBoxRequestQueue::~CLuventoBoxRequestQueue() {
  // The transport drops the callback on Cancel, so Finished never runs on a destroyed queue.
  // Waiting requests go with the deque, without completions.
  if (inFlight_) transport_->Cancel(ticket_);
}

void CLuventoBoxRequestQueue::Pending::Add(Completion completion, const std::string& key) {
  if (!completion) return;
  // An empty key also matches, so two writes with the default key keep only the later completion.
  std::erase_if(completions, [&](const KeyedCompletion& c) { return c.key == key; });
  completions.push_back({key, std::move(completion)});
}

bool CLuventoBoxRequestQueue::Submit(CLuventoBoxRequest request, Completion completion, const std::string& answerKey) {
  Pending pending{std::move(request), {}};
  auto same = pending.request.group == CLuventoBoxRequest::kNoGroup
                  ? waiting_.end()
                  : std::find_if(waiting_.begin(), waiting_.end(),
                                 [&](const Pending& p) { return p.request.group == pending.request.group; });
  // A replacement leaves the count unchanged, so it is never refused. Only a request that adds to
  // the line meets kMaxWaiting.
  if (same != waiting_.end()) {
    pending.completions = std::move(same->completions);
    waiting_.erase(same);
  } else if (waiting_.size() >= kMaxWaiting) {
    return false;
  }
  pending.Add(std::move(completion), answerKey);
  waiting_.push_back(std::move(pending));
  if (!inFlight_) StartNext();
  return true;
}

void CLuventoBoxRequestQueue::UseSession(std::shared_ptr<CLuventoBoxSession> session, std::string address) {
  session_ = std::move(session);
  address_ = std::move(address);
}

void CLuventoBoxRequestQueue::StartNext() {
  if (waiting_.empty()) return;
  inFlight_ = std::move(waiting_.front());
  waiting_.pop_front();
  const std::string& query = inFlight_->request.query;
  // The address is read now, so UseSession later leaves this request alone. A query "R=10" goes to
  // address_ + "?R=10".
  ticket_ = transport_->Start(session_, query.empty() ? address_ : address_ + "?" + query,
                              [this](const CLuventoBoxResult& result) { Finished(result); });
}

void CLuventoBoxRequestQueue::Finished(const CLuventoBoxResult& result) {
  // Moved out first, because StartNext refills inFlight_.
  Pending done = std::move(*inFlight_);
  inFlight_.reset();
  StartNext();  // the box gets the next request before the callers hear of this one
  const bool ok = judge_(result, done.request);
  for (KeyedCompletion& completion : done.completions) completion.run(ok, done.request.sent);
}
