// luvento-box-sim: a Luvento box on this machine, for trying the editor without one.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "BoxHttpServer.h"
#include "BoxSimSettings.h"
#include "BoxState.h"
#include "platform/StandardOptions.h"

namespace {

// Prints the message with the program's prefix and returns 1 for main to return as its exit
// status.
int Fail(const std::string& message) {
  std::cerr << "luvento-box-sim: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // When it answers an option, main exits with that status before ParseBoxSimOptions, which knows
  // only --port, --bind, --config and --help, ever sees the arguments.
  if (auto answered = AnswerStandardOptions(args, "luvento-box-sim", kBoxSimUsage)) return *answered;
  BoxSimOptions options;
  if (auto error = ParseBoxSimOptions(args, options)) {
    std::cerr << "luvento-box-sim: " << *error << "\n\n" << kBoxSimUsage;
    return 1;
  }
  if (options.help) {
    std::cout << kBoxSimUsage;
    return 0;
  }

  BoxSimSettings settings;
  std::filesystem::path file = options.config.value_or(DefaultBoxSimSettingsFile());
  std::error_code ec;
  // A file named with --config must be readable, or the program fails. The default file is read
  // only when it exists, and with the error_code a failed check counts as absent instead of
  // throwing.
  if (options.config || (!file.empty() && std::filesystem::exists(file, ec))) {
    if (auto error = ReadBoxSimSettings(file, settings)) return Fail(error->message);
  }
  // Given after the file is read, so the command line wins.
  if (options.port) settings.port = *options.port;
  if (options.bind) settings.bind = *options.bind;

  // Block the stop signals before the server's thread starts, so it inherits the mask
  // and only this thread takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Ignored so that writing to a client that has hung up returns an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  BoxState state;
  // Copied because settings is moved into the server on the next lines.
  std::string protectedPath = settings.protectedPath;
  bool digest = settings.DigestEnabled();
  BoxHttpServer server(std::move(settings), state, std::cout);
  if (auto error = server.Start()) return Fail(*error);
  std::cout << "luvento-box-sim: listening on " << server.BaseUrl() << std::endl;
  if (digest) std::cout << "luvento-box-sim: box requests under " << protectedPath << " need Digest authentication" << std::endl;

  int signal = 0;
  // Waits until SIGINT or SIGTERM arrives, then stops the server before exiting.
  sigwait(&stopSignals, &signal);
  server.Stop();
  std::cout << "luvento-box-sim: stopped" << std::endl;
  return 0;
}
