/*
 * Starts a program with posix_spawn, its standard input, output and error joined to three pipes,
 * and collects what it prints. The child's argv is the path followed by the arguments. Its
 * environment is the caller's own, with any entry whose name appears in env replaced by the given
 * value. The given input is written and standard input is closed. Both output pipes are then read
 * under poll until each reaches end of file, or until one poll waits 30 seconds without an event.
 * Finally the child is reaped, and the exit code is its exit status, or -1 when it did not exit
 * normally.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

// The process environment, read below so the child inherits every variable the caller did not
// override.
extern char** environ;

namespace testing_support {

ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& input) {
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the pipe ends out of the child, except the three that dup2 places on
  // descriptors 0 to 2, since a dup2 target does not carry the close-on-exec flag.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  // argStore owns the strings and must outlive posix_spawn, because argv holds pointers into them.
  std::vector<std::string> argStore = {path};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  // An inherited entry is dropped when its name, the text before the first '=', is a key of env,
  // so that the override below is the only entry of that name.
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (!env.count(entry.substr(0, entry.find('=')))) envStore.push_back(entry);
  }
  for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its copies of the child's ends. Otherwise the parent itself would hold the
  // write ends of out and err open, and the read loop would never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + path);
  // The result of write is deliberately ignored. An empty input writes nothing.
  if (!input.empty()) (void)!write(in[1], input.data(), input.size());
  // Closing the write end gives the child end of file on its standard input.
  close(in[1]);

  ProgramResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  // Counts the output streams still open. The loop ends when both are closed, or when poll times
  // out or fails.
  int open = 2;
  while (open > 0 && poll(fds, 2, 30000) > 0) {
    for (int i = 0; i < 2; ++i) {
      // Closed entries carry fd -1, which poll skips. POLLHUP is included so a pipe that was
      // closed with no data left is read once more; read then returns 0 and the stream is closed.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports -1, which also equals the default in ProgramResult.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace testing_support
