#include "box/BoxTransport.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>

namespace {

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

}  // namespace

CLuventoBoxTransport::CLuventoBoxTransport(long maxConnections) : maxConnections_(maxConnections) {
  InitialiseBoxTransport();
  multi_ = curl_multi_init();
  // Without the multi handle (out of memory) there is no transfer thread: every request
  // fails at once with libcurl's text for it, so each one still says so.
  if (!multi_) return;
  // The places are ours (CLuventoBoxAdmission): libcurl's own bound on connections would
  // hold requests in its queue with their time-outs running. Idle connections kept for
  // the next request of a box are bounded here.
  if (maxConnections > 0) curl_multi_setopt(Multi(multi_), CURLMOPT_MAXCONNECTS, maxConnections);
  thread_ = std::thread([this] { Run(); });
}

CLuventoBoxTransport::~CLuventoBoxTransport() {
  if (!multi_) return;
  stopping_ = true;
  curl_multi_wakeup(Multi(multi_));
  thread_.join();
  curl_multi_cleanup(Multi(multi_));
}

CLuventoBoxTransport::Ticket CLuventoBoxTransport::Start(std::shared_ptr<CLuventoBoxSession> session,
                                                         const std::string& url, Done done) {
  const Ticket ticket = nextTicket_++;
  done_.emplace(ticket, std::move(done));
  Post({ticket, std::move(session), url});
  return ticket;
}

void CLuventoBoxTransport::Cancel(Ticket ticket) {
  if (done_.erase(ticket) == 0) return;
  Post({ticket, nullptr, {}});
}

void CLuventoBoxTransport::Post(Command command) {
  std::lock_guard lock(mutex_);
  if (!multi_) {
    if (command.session) {
      outbox_.push_back({command.ticket, {CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY), 0}});
      finished_.Raise();
    }
    return;
  }
  inbox_.push_back(std::move(command));
  curl_multi_wakeup(Multi(multi_));
}

int CLuventoBoxTransport::DispatchCompletions() {
  finished_.Clear();
  std::vector<Finished> finished;
  {
    std::lock_guard lock(mutex_);
    finished.swap(outbox_);
  }
  int count = 0;
  for (Finished& f : finished) {
    auto it = done_.find(f.ticket);
    if (it == done_.end()) continue;  // cancelled after it finished
    Done done = std::move(it->second);
    done_.erase(it);
    done(f.result);
    ++count;
  }
  return count;
}

bool CLuventoBoxTransport::WaitUntil(const std::function<bool()>& pending, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (pending()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{CompletionFd(), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
    DispatchCompletions();
  }
  return true;
}

// --- The transfer thread -------------------------------------------------------------

void CLuventoBoxTransport::Fail(Ticket ticket, CLuventoBoxResult result) {
  std::lock_guard lock(mutex_);
  outbox_.push_back({ticket, std::move(result)});
  finished_.Raise();
}

void CLuventoBoxTransport::TakeInbox(Lines& lines) {
  std::vector<Command> commands;
  {
    std::lock_guard lock(mutex_);
    commands.swap(inbox_);
  }
  for (Command& c : commands) {
    if (c.session) {
      lines.admission.Queue(c.ticket, c.session->suspect);
      lines.waiting.emplace(c.ticket, std::move(c));
      continue;
    }
    lines.admission.Forget(c.ticket);
    if (lines.waiting.erase(c.ticket)) continue;
    auto it = lines.inFlight.find(c.ticket);
    if (it == lines.inFlight.end()) continue;  // already finished
    curl_multi_remove_handle(Multi(multi_), static_cast<CURL*>(it->second->Handle()));
    lines.inFlight.erase(it);  // the last reference may go here, on this thread
  }
}

void CLuventoBoxTransport::StartAdmitted(Lines& lines) {
  const auto now = std::chrono::steady_clock::now();
  for (CLuventoBoxAdmission::Ticket ticket : lines.admission.TakeSlow(now)) {
    auto it = lines.inFlight.find(ticket);
    if (it != lines.inFlight.end()) it->second->suspect = true;
  }
  while (std::optional<CLuventoBoxAdmission::Ticket> ticket = lines.admission.StartNext(now)) {
    auto waiting = lines.waiting.find(*ticket);
    Command c = std::move(waiting->second);
    lines.waiting.erase(waiting);
    CURL* easy = static_cast<CURL*>(c.session->Handle());
    curl_easy_setopt(easy, CURLOPT_URL, c.url.c_str());
    // With more boxes than connections kept, a box's connection would be gone before its
    // next request anyway; kept, it only lengthens libcurl's walks over its connections at
    // every request. So none is kept then.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE,
                     maxConnections_ > 0 && CLuventoBoxSession::OpenCount() > maxConnections_ ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(static_cast<std::uintptr_t>(c.ticket)));
    CURLMcode added = curl_multi_add_handle(Multi(multi_), easy);
    if (added != CURLM_OK) {
      lines.admission.Forget(c.ticket);
      Fail(c.ticket, {CURLE_FAILED_INIT, curl_multi_strerror(added), 0});
      continue;
    }
    lines.inFlight.emplace(c.ticket, std::move(c.session));
  }
}

void CLuventoBoxTransport::TakeFinished(Lines& lines) {
  int left = 0;
  std::vector<Finished> finished;
  while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    char* priv = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &priv);
    Finished f{static_cast<Ticket>(reinterpret_cast<std::uintptr_t>(priv)), {}};
    f.result.code = static_cast<int>(message->data.result);
    if (message->data.result != CURLE_OK) f.result.error = curl_easy_strerror(message->data.result);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &f.result.httpStatus);
    curl_multi_remove_handle(Multi(multi_), easy);
    auto it = lines.inFlight.find(f.ticket);
    if (it != lines.inFlight.end()) {
      it->second->suspect = message->data.result != CURLE_OK;
      lines.inFlight.erase(it);
    }
    lines.admission.Forget(f.ticket);
    finished.push_back(std::move(f));
  }
  if (finished.empty()) return;
  {
    std::lock_guard lock(mutex_);
    for (Finished& f : finished) outbox_.push_back(std::move(f));
  }
  finished_.Raise();
}

void CLuventoBoxTransport::Run() {
  Lines lines(maxConnections_);
  while (!stopping_) {
    TakeInbox(lines);
    StartAdmitted(lines);
    int running = 0;
    curl_multi_perform(Multi(multi_), &running);
    TakeFinished(lines);
    StartAdmitted(lines);  // the places just freed, before the wait
    // Wake when the oldest request turns slow, so that its place goes to the next one.
    int waitMs = 1000;
    if (std::optional<CLuventoBoxAdmission::Time> slowAt = lines.admission.NextSlowAt()) {
      const auto until = std::chrono::ceil<std::chrono::milliseconds>(*slowAt - std::chrono::steady_clock::now());
      waitMs = static_cast<int>(std::clamp<long long>(until.count(), 0, waitMs));
    }
    curl_multi_poll(Multi(multi_), nullptr, 0, waitMs, nullptr);
  }
  for (auto& [ticket, session] : lines.inFlight)
    curl_multi_remove_handle(Multi(multi_), static_cast<CURL*>(session->Handle()));
}
