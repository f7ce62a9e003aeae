#pragma once
// One HTTP session with a Luvento box: a libcurl easy handle that keeps its cookies and
// its negotiated Digest state between requests, allowed to speak plain HTTP only.
#include <memory>
#include <string>

#include "box/BoxSettings.h"

class CLuventoBoxSession {
 public:
  struct Result {
    int code = 0;        // libcurl's result code
    std::string error;   // libcurl's text for the code; empty on success
    bool ok() const { return code == 0; }
  };

  // Nothing when the library cannot make a handle.
  static std::unique_ptr<CLuventoBoxSession> Open(const std::string& userName, const std::string& password,
                                                  const CLuventoBoxSettings& settings);
  ~CLuventoBoxSession();
  CLuventoBoxSession(const CLuventoBoxSession&) = delete;
  CLuventoBoxSession& operator=(const CLuventoBoxSession&) = delete;

  // A synchronous GET of url; the reply body is read and dropped, the status is not judged.
  Result Get(const std::string& url);

 private:
  explicit CLuventoBoxSession(void* handle) : handle_(handle) {}
  void* handle_;
};

// curl_global_init once per process, before any thread starts a request.
void InitialiseBoxTransport();
