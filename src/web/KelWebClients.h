#pragma once
// The pages listening for live changes (Server-Sent Events), each with a queue of its
// own: a page that reads slower than changes come holds at most kMaxQueued events; beyond
// that its queue is emptied and it is sent the whole project again, which says everything
// the dropped events said. A page that (re)connects starts with the whole project.
// Events come in batches made once for all pages (the server gathers what a window of
// time brings), so each page's thread wakes once per batch, not once per event.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "web/KelWebProjectView.h"

class CKelWebClient {
 public:
  explicit CKelWebClient(std::string session, std::string user = {})
      : session_(std::move(session)), user_(std::move(user)) {}

  // The next text of the stream: queued events, the whole project when it fell behind,
  // or a heartbeat after `wait` (also right after the whole project, so that the page
  // knows from the start how long a silence may be); empty once closed.
  std::string Next(std::chrono::milliseconds wait, const std::function<std::string()>& snapshot);
  // Events as Server-Sent Events messages, formatted once for every page.
  using Message = std::shared_ptr<const std::string>;
  void Push(const Message& message, std::size_t events);
  // What waits is dropped: the whole project goes next.
  void Resend();
  void Close();
  const std::string& Session() const { return session_; }
  const std::string& User() const { return user_; }
  // Times this page fell behind and was sent the whole project again.
  std::uint64_t Resent() const;

  static constexpr std::size_t kMaxQueued = 1000;

 private:
  std::string session_;
  std::string user_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Message> queue_;
  std::size_t queuedEvents_ = 0;
  bool needsSnapshot_ = true;
  bool closed_ = false;
  std::uint64_t resent_ = 0;
};

class CKelWebClients {
 public:
  static constexpr std::size_t kMaxClients = 512;
  // One user's pages: a user opening page after page leaves room for everybody else.
  static constexpr std::size_t kMaxPerUser = 16;
  // How long the server gathers events into one batch, and the most one batch holds.
  static constexpr std::chrono::milliseconds kBatchWindow{50};
  static constexpr std::size_t kBatchEvents = 200;

  CKelWebClients() = default;

  // Nothing when kMaxClients pages listen already, the user's kMaxPerUser do (userFull
  // says which), or once CloseAll has run.
  std::shared_ptr<CKelWebClient> Add(const std::string& session, const std::string& user = {},
                                     bool* userFull = nullptr);
  void Remove(const std::shared_ptr<CKelWebClient>& client);
  void Broadcast(const CKelWebEvent& event);
  void BroadcastBatch(const std::vector<CKelWebEvent>& events);
  // Every page is sent the whole project next (its structure changed).
  void ResendAll();
  // The streams of a session that logged out end.
  void CloseSession(const std::string& session);
  // Ends every stream for good: the server is stopping.
  void CloseAll();
  std::size_t Count() const;

 private:
  mutable std::mutex mutex_;
  bool closed_ = false;
  std::vector<std::shared_ptr<CKelWebClient>> clients_;
};

// One Server-Sent Events message.
std::string SseMessage(const std::string& event, const std::string& data);
