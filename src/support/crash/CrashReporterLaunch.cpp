#include "support/crash/CrashReporterLaunch.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/crash/CrashFacts.h"

extern char** environ;

namespace {

// The reporter must not keep the crashed program's files, sockets or locks alive.
void CloseInheritedDescriptors(long maxDescriptors) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0) return;
#endif
  for (long fd = 3; fd < maxDescriptors; ++fd) close(static_cast<int>(fd));
}

}  // namespace

bool CCrashReporterLaunch::Start(const CCrashFacts& facts) {
  if (access(facts.reporterPath, X_OK) != 0) return false;
  char* const argv[] = {const_cast<char*>(facts.reporterPath), const_cast<char*>(facts.programName), nullptr};
#ifdef SYS_fork
  const long child = syscall(SYS_fork);
#else
  const long child = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
#endif
  if (child < 0) return false;
  if (child > 0) return true;
  // The child inherits the handler's blocked signals; the reporter should start clean.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setsid();
  CloseInheritedDescriptors(facts.maxDescriptors);
  execve(facts.reporterPath, argv, environ);
  _exit(127);
}
