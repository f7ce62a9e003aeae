#pragma once
// A small HTTP client for the control page's tests, on libcurl: one request with its
// answer, and a live stream read on a thread of its own until the test has seen enough.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct WebReply {
  long status = 0;
  std::string headers;
  std::string body;
  // The session cookie's value handed out by this reply ("" when none).
  std::string SessionCookie() const {
    const std::string mark = "luvento_session=";
    auto at = headers.find(mark);
    if (at == std::string::npos) return {};
    at += mark.size();
    return headers.substr(at, headers.find_first_of(";\r\n", at) - at);
  }
  std::string Header(const std::string& name) const {
    auto at = headers.find("\n" + name + ": ");
    if (at == std::string::npos) return {};
    at += name.size() + 3;
    return headers.substr(at, headers.find_first_of("\r\n", at) - at);
  }
};

struct WebCall {
  WebCall(std::string m, std::string u, std::string b = {}, std::string o = {}, std::string c = {}, std::string ca = {})
      : method(std::move(m)), url(std::move(u)), body(std::move(b)), origin(std::move(o)), cookie(std::move(c)),
        caFile(std::move(ca)) {}
  std::string method;
  std::string url;
  std::string body;
  std::string origin;  // the Origin header; none when empty
  std::string cookie;  // the session token; none when empty
  std::string caFile;  // for HTTPS: the certificate to trust
  std::string host;    // the Host header; the url's when empty
  std::string from;    // the local address to send from (127.0.0.2, ...); any when empty
  bool chunked = false;  // the body without a length, in chunks
};

inline std::size_t WebAppend(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

inline WebReply Web(const WebCall& call) {
  WebReply reply;
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  if (!call.origin.empty()) headers = curl_slist_append(headers, ("Origin: " + call.origin).c_str());
  if (!call.host.empty()) headers = curl_slist_append(headers, ("Host: " + call.host).c_str());
  if (call.chunked) headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
  headers = curl_slist_append(headers, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  if (call.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.data());
    if (!call.chunked) curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
  }
  if (!call.from.empty()) curl_easy_setopt(curl, CURLOPT_INTERFACE, call.from.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!call.cookie.empty()) curl_easy_setopt(curl, CURLOPT_COOKIE, ("luvento_session=" + call.cookie).c_str());
  if (!call.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, call.caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WebAppend);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WebAppend);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

// GET of a Server-Sent Events stream, read until the object goes (at most 30 s).
class WebStream {
 public:
  WebStream(const std::string& url, const std::string& cookie) {
    thread_ = std::thread([this, url, cookie] {
      CURL* curl = curl_easy_init();
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_COOKIE, ("luvento_session=" + cookie).c_str());
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WebStream::OnData);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WebStream::OnProgress);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
      curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_perform(curl);
      curl_easy_cleanup(curl);
      std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    });
  }
  ~WebStream() {
    Leave();
    thread_.join();
  }
  // Starts leaving without waiting: many pages close at once.
  void Leave() { stop_ = true; }

  // True once the stream holds the text (bounded: ten seconds).
  bool WaitFor(const std::string& text) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return ended_ || received_.find(text) != std::string::npos; }) &&
           received_.find(text) != std::string::npos;
  }
  std::string Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self) {
    auto* s = static_cast<WebStream*>(self);
    if (s->stop_) return 0;
    std::lock_guard lock(s->mutex_);
    s->received_.append(data, size * count);
    s->changed_.notify_all();
    return size * count;
  }
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<WebStream*>(self)->stop_ ? 1 : 0;
  }

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string received_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace testing_support
