#include "web/KelWebClients.h"

#include <algorithm>

std::string SseMessage(const std::string& event, const std::string& data) {
  // The data is one line of JSON: no line break can end the message early.
  return "event: " + event + "\ndata: " + data + "\n\n";
}

std::string CKelWebClient::Next(std::chrono::milliseconds wait, const std::function<std::string()>& snapshot) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, wait, [this] { return closed_ || needsSnapshot_ || !queue_.empty(); });
  if (closed_) return {};
  if (needsSnapshot_) {
    needsSnapshot_ = false;
    queue_.clear();
    lock.unlock();
    // Taken after the queue was emptied: an event arriving meanwhile is queued again and
    // repeats what the snapshot already holds, which does no harm.
    return SseMessage("snapshot", snapshot());
  }
  if (queue_.empty()) return ": keep-alive\n\n";
  // The rest of the batch: what comes within the window goes out in the same write.
  changed_.wait_until(lock, firstQueuedAt_ + batchWindow_,
                      [this] { return closed_ || needsSnapshot_ || queue_.size() >= kBatchEvents; });
  if (closed_) return {};
  if (needsSnapshot_) {
    lock.unlock();
    return Next(std::chrono::milliseconds(0), snapshot);
  }
  std::string text;
  while (!queue_.empty() && text.size() < 64 * 1024) {
    text += *queue_.front();
    queue_.pop_front();
  }
  return text;
}

void CKelWebClient::Push(const Message& message) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (needsSnapshot_) return;  // the snapshot to come holds it
    if (queue_.size() >= kMaxQueued) {
      queue_.clear();
      needsSnapshot_ = true;
      ++resent_;
    } else {
      if (queue_.empty()) firstQueuedAt_ = std::chrono::steady_clock::now();
      queue_.push_back(message);
      // Only the first of a batch and a full batch wake the page's thread.
      if (queue_.size() != 1 && queue_.size() != kBatchEvents) return;
    }
  }
  changed_.notify_all();
}

void CKelWebClient::Resend() {
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    needsSnapshot_ = true;
  }
  changed_.notify_all();
}

void CKelWebClient::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
  }
  changed_.notify_all();
}

bool CKelWebClient::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::uint64_t CKelWebClient::Resent() const {
  std::lock_guard lock(mutex_);
  return resent_;
}

std::shared_ptr<CKelWebClient> CKelWebClients::Add(const std::string& session) {
  std::lock_guard lock(mutex_);
  if (closed_ || clients_.size() >= kMaxClients) return nullptr;
  clients_.push_back(std::make_shared<CKelWebClient>(session, batchWindow_));
  return clients_.back();
}

void CKelWebClients::Remove(const std::shared_ptr<CKelWebClient>& client) {
  std::lock_guard lock(mutex_);
  std::erase(clients_, client);
}

void CKelWebClients::Broadcast(const CKelWebEvent& event) {
  const auto message = std::make_shared<const std::string>(SseMessage(event.name, event.data));
  std::lock_guard lock(mutex_);
  for (const auto& c : clients_) c->Push(message);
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
