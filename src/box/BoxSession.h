#pragma once
// One HTTP session with a Luvento box: a libcurl easy handle that keeps its cookies and
// its negotiated Digest state between requests, allowed to speak plain HTTP only.
// The transport runs its requests; while one is in flight only the transport's thread
// touches the handle, and it holds a reference, so that the last owner to let go of a
// session is never the other thread in the middle of a transfer.
#include <memory>
#include <string>

#include "box/BoxSettings.h"

class CLuventoBoxSession {
 public:
  // Nothing when the library cannot make a handle.
  // address: where its requests go (the url without credentials).
  static std::shared_ptr<CLuventoBoxSession> Open(const std::string& address, const std::string& userName,
                                                  const std::string& password,
                                                  const CLuventoBoxSettings& settings);
  ~CLuventoBoxSession();
  CLuventoBoxSession(const CLuventoBoxSession&) = delete;
  CLuventoBoxSession& operator=(const CLuventoBoxSession&) = delete;

  // The libcurl easy handle (CURL*), for the transport only.
  void* Handle() const { return handle_; }
  // The box kept its last request too long or did not answer it: its next request waits
  // in the line of such boxes. The transport's thread only.
  bool suspect = false;
  // Sessions open in this process: one per connected installation.
  static long OpenCount();

 private:
  explicit CLuventoBoxSession(void* handle);
  void* handle_;
};

// curl_global_init once per process, before any thread starts a request.
void InitialiseBoxTransport();
