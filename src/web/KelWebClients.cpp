#include "web/KelWebClients.h"

#include <algorithm>

std::string SseMessage(const std::string& event, const std::string& data) {
  // The data is one line of JSON: no line break can end the message early.
  return "event: " + event + "\ndata: " + data + "\n\n";
}

// An event, not a comment: the page's script sees it and can tell a live stream from one
// that stalled without closing.
std::string Heartbeat(std::chrono::milliseconds every) {
  return SseMessage("heartbeat", "{\"everyMs\":" + std::to_string(every.count()) + "}");
}

std::string CKelWebClient::Next(std::chrono::milliseconds wait, const std::function<std::string()>& snapshot) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, wait, [this] { return closed_ || needsSnapshot_ || !queue_.empty(); });
  if (closed_) return {};
  if (needsSnapshot_) {
    needsSnapshot_ = false;
    queue_.clear();
    queuedEvents_ = 0;
    lock.unlock();
    // Taken after the queue was emptied: an event arriving meanwhile is queued again and
    // repeats what the snapshot already holds, which does no harm.
    return SseMessage("snapshot", snapshot()) + Heartbeat(wait);
  }
  if (queue_.empty()) return Heartbeat(wait);
  // Usually one batch; a page that fell behind takes what waits in one write.
  std::string text;
  while (!queue_.empty() && text.size() < 64 * 1024) {
    text += *queue_.front();
    queue_.pop_front();
  }
  if (queue_.empty()) queuedEvents_ = 0;
  return text;
}

void CKelWebClient::Push(const Message& message, std::size_t events) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (needsSnapshot_) return;  // the snapshot to come holds it
    if (queuedEvents_ + events > kMaxQueued) {
      queue_.clear();
      queuedEvents_ = 0;
      needsSnapshot_ = true;
      ++resent_;
    } else {
      queue_.push_back(message);
      queuedEvents_ += events;
      // The page's thread waits only while its queue is empty.
      if (queue_.size() != 1) return;
    }
  }
  changed_.notify_all();
}

void CKelWebClient::Resend() {
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    queuedEvents_ = 0;
    needsSnapshot_ = true;
  }
  changed_.notify_all();
}

void CKelWebClient::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
    queuedEvents_ = 0;
  }
  changed_.notify_all();
}

std::uint64_t CKelWebClient::Resent() const {
  std::lock_guard lock(mutex_);
  return resent_;
}

std::shared_ptr<CKelWebClient> CKelWebClients::Add(const std::string& session, const std::string& user,
                                                   bool* userFull) {
  std::lock_guard lock(mutex_);
  const bool full = static_cast<std::size_t>(std::count_if(clients_.begin(), clients_.end(), [&](const auto& c) {
                      return c->User() == user;
                    })) >= kMaxPerUser;
  if (userFull) *userFull = full;
  if (closed_ || full || clients_.size() >= kMaxClients) return nullptr;
  clients_.push_back(std::make_shared<CKelWebClient>(session, user));
  return clients_.back();
}

void CKelWebClients::Remove(const std::shared_ptr<CKelWebClient>& client) {
  std::lock_guard lock(mutex_);
  std::erase(clients_, client);
}

void CKelWebClients::Broadcast(const CKelWebEvent& event) { BroadcastBatch({event}); }

void CKelWebClients::BroadcastBatch(const std::vector<CKelWebEvent>& events) {
  if (events.empty()) return;
  std::string text;
  for (const CKelWebEvent& event : events) text += SseMessage(event.name, event.data);
  const auto message = std::make_shared<const std::string>(std::move(text));
  std::lock_guard lock(mutex_);
  for (const auto& c : clients_) c->Push(message, events.size());
}

void CKelWebClients::ResendAll() {
  std::lock_guard lock(mutex_);
  for (const auto& c : clients_) c->Resend();
}

void CKelWebClients::CloseSession(const std::string& session) {
  std::lock_guard lock(mutex_);
  for (const auto& c : clients_)
    if (c->Session() == session) c->Close();
}

void CKelWebClients::CloseAll() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (const auto& c : clients_) c->Close();
}

std::size_t CKelWebClients::Count() const {
  std::lock_guard lock(mutex_);
  return clients_.size();
}
