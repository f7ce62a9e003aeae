#pragma once
// The simulator's HTTP side on libmicrohttpd: routes each GET to the live page, the
// state as JSON or the box's request handling, demands Digest where the settings say
// so and hands out the session cookie. The box's own rules live in BoxCommand and
// BoxState; this class only carries requests to them.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "BoxSessionCookies.h"
#include "BoxSimSettings.h"
#include "BoxState.h"

struct MHD_Daemon;
struct MHD_Connection;

class BoxHttpServer {
 public:
  BoxHttpServer(BoxSimSettings settings, BoxState& state, std::ostream& log);
  ~BoxHttpServer();
  BoxHttpServer(const BoxHttpServer&) = delete;
  BoxHttpServer& operator=(const BoxHttpServer&) = delete;

  // Listens on the settings' address and port; the error text when that fails.
  std::optional<std::string> Start();
  void Stop();
  int Port() const { return port_; }
  // http://127.0.0.1:8088/ or http://[::1]:8088/
  std::string BaseUrl() const;

  struct Answer {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    bool digestChallenge = false;
    bool staleNonce = false;
  };

 private:
  friend struct BoxHttpCallbacks;

  // Answers one complete request; returns libmicrohttpd's result.
  int Dispatch(MHD_Connection* connection, const std::string& method, const std::string& uri);
  Answer BoxRequest(MHD_Connection* connection, const std::string& path, const std::string& query);
  // A request without parameters: the box's status, once the credentials are checked.
  Answer BoxStatus(MHD_Connection* connection, const std::string& path);
  // The Digest challenge when the path asks for credentials and the request's are not
  // right; nothing when it may go on.
  std::optional<Answer> Challenge(MHD_Connection* connection, const std::string& path);
  void Log(const std::string& line);

  BoxSimSettings settings_;
  BoxState& state_;
  std::ostream& log_;
  std::mutex logMutex_;
  BoxSessionCookies cookies_;
  std::array<unsigned char, 32> nonceSecret_{};  // must outlive the daemon
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
};
