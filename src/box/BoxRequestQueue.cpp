#include "box/BoxRequestQueue.h"

#include <algorithm>

std::optional<double> SentValueOf(const std::vector<CLuventoBoxSentValue>& sent, int type) {
  auto it = std::find_if(sent.begin(), sent.end(), [type](const CLuventoBoxSentValue& v) { return v.type == type; });
  return it == sent.end() ? std::nullopt : std::optional<double>(it->value);
}

CLuventoBoxRequestQueue::CLuventoBoxRequestQueue(CLuventoBoxTransport& transport,
                                                 std::shared_ptr<CLuventoBoxSession> session, Judge judge)
    : transport_(&transport), session_(std::move(session)), judge_(std::move(judge)) {}

CLuventoBoxRequestQueue::~CLuventoBoxRequestQueue() {
  if (inFlight_) transport_->Cancel(ticket_);
}

bool CLuventoBoxRequestQueue::Submit(CLuventoBoxRequest request, Completion completion) {
  if (request.group != CLuventoBoxRequest::kNoGroup) {
    auto same = std::find_if(waiting_.begin(), waiting_.end(),
                             [&](const Pending& p) { return p.request.group == request.group; });
    if (same != waiting_.end()) {
      same->request = std::move(request);
      if (completion) same->completions.push_back(std::move(completion));
      return true;
    }
  }
  if (waiting_.size() >= kMaxWaiting) return false;
  Pending pending{std::move(request), {}};
  if (completion) pending.completions.push_back(std::move(completion));
  waiting_.push_back(std::move(pending));
  if (!inFlight_) StartNext();
  return true;
}

void CLuventoBoxRequestQueue::StartNext() {
  if (waiting_.empty()) return;
  inFlight_ = std::move(waiting_.front());
  waiting_.pop_front();
  ticket_ = transport_->Start(session_, inFlight_->request.url,
                              [this](const CLuventoBoxResult& result) { Finished(result); });
}

void CLuventoBoxRequestQueue::Finished(const CLuventoBoxResult& result) {
  Pending done = std::move(*inFlight_);
  inFlight_.reset();
  StartNext();  // the box gets the next request before the callers hear of this one
  const bool ok = judge_(result, done.request.query);
  for (Completion& completion : done.completions) completion(ok, done.request.sent);
}
