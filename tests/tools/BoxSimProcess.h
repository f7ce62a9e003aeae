#pragma once
// luvento-box-sim started for a test: its own folder with a settings file, a free
// loopback port chosen by the program itself, its output kept in a file. Stopped with
// SIGTERM when the object goes.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "TempDir.h"

namespace testing_support {

struct HttpReply {
  long status = 0;  // 0: no answer
  std::string body;
  std::string headers;
};

// A plain GET through libcurl on a fresh handle: no credentials, no cookies.
HttpReply HttpGet(const std::string& url, long timeoutMs = 10000);

class BoxSimProcess {
 public:
  static constexpr const char* kUser = "installer";
  static constexpr const char* kPassword = "Lu:v3nto sim-pass";

  // settingsText goes into the settings file as it stands; "port = 0" is added.
  explicit BoxSimProcess(const std::string& settingsText = DigestSettings());
  ~BoxSimProcess();
  BoxSimProcess(const BoxSimProcess&) = delete;
  BoxSimProcess& operator=(const BoxSimProcess&) = delete;

  static std::string DigestSettings();

  std::string BaseUrl() const { return baseUrl_; }  // http://127.0.0.1:PORT/
  std::string OpenUrl() const { return baseUrl_ + "box"; }
  std::string DigestUrl() const { return baseUrl_ + "secure/box"; }
  int Port() const { return port_; }
  std::string Output() const;  // everything the program printed so far
  // Stops the program; its exit status (-1 when it had to be killed).
  int Stop();

 private:
  TempDir folder_;
  std::filesystem::path dir_ = folder_.Path();
  std::string baseUrl_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace testing_support
