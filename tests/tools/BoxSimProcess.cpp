/*
 * Starts luvento-box-sim as a child process for a test and offers a plain libcurl GET to talk to
 * it. The constructor writes the settings file into its own temporary folder, spawns the program
 * with standard output and error both sent to output.log, and rereads that log until the listening
 * line gives the base URL and port. Output reads the whole log afresh on each call. Stop sends
 * SIGTERM, waits about five seconds before SIGKILL, and resets pid_, so later calls and the
 * destructor return -1 without signalling.
 */
#include "BoxSimProcess.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include "ReadFile.h"

extern char** environ;

namespace testing_support {

namespace {

// libcurl body and header callback: appends to the string given as WRITEDATA or HEADERDATA;
// returning anything but size * count would make curl abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}

}  // namespace

HttpReply HttpGet(const std::string& url, long timeoutMs) {
  HttpReply reply;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // On a failed transfer (refused, timed out) status stays 0, which HttpReply takes as no answer.
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_easy_cleanup(curl);
  return reply;
}

std::string BoxSimProcess::DigestSettings() {
  return std::string("realm = Luvento test box\nuser = ") + kUser + "\npassword = " + kPassword + "\n";
}

BoxSimProcess::BoxSimProcess(const std::string& settingsText) {
  // "port = 0" follows the caller's text so the program picks a free port; the temporary stream is
  // flushed and closed before the spawn.
  std::ofstream(dir_ / "sim.conf") << settingsText << "port = 0\n";

  const std::string program = LUVENTO_BOX_SIM_PATH;
  const std::string config = (dir_ / "sim.conf").string();
  const std::string output = (dir_ / "output.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 goes to the log, then 2 is made a copy of it, so both streams land in one file in
  // the order written.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> args = {program, "--config", config};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program);

  // The program prints its address once it listens; wait for that line, bounded.
  static const std::regex listening(R"(listening on (http://127\.0\.0\.1:(\d+)/))");
  // 500 rounds of 10 ms bound the wait at about five seconds.
  for (int i = 0; i < 500; ++i) {
    std::smatch match;
    std::string text = Output();
    if (std::regex_search(text, match, listening)) {
      baseUrl_ = match[1];
      port_ = std::stoi(match[2]);
      return;
    }
    int status;
    // A child that ended is reaped here and pid_ cleared, so no later Stop signals a reaped
    // process id.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("luvento-box-sim ended at start: " + text);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The destructor does not run when the constructor throws, so the child is stopped here.
  Stop();
  throw std::runtime_error("luvento-box-sim did not start listening: " + Output());
}

BoxSimProcess::~BoxSimProcess() {
  Stop();
}

std::string BoxSimProcess::Output() const { return ReadFile(dir_ / "output.log"); }

int BoxSimProcess::Stop() {
  if (pid_ < 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // A child ended by a signal has no exit status and yields -1.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return -1;
}

}  // namespace testing_support
