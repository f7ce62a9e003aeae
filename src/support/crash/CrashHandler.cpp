#include "support/crash/CrashHandler.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "support/crash/CrashContext.h"
#include "support/crash/CrashDumpWriter.h"
#include "support/crash/CrashErrorLog.h"
#include "support/crash/CrashFacts.h"
#include "support/crash/CrashFolder.h"
#include "support/crash/CrashMemory.h"
#include "support/crash/CrashReporterLaunch.h"
#include "support/crash/CrashText.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kAltStackBytes = 256 * 1024;

CCrashFacts gFacts;
std::atomic<bool> gCrashing{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Replaces an older file: removed first, so that the new one is ours with mode 0600 even
// when the old one was not, and a planted link is not followed.
int CreateCrashFile(const char* folder, const char* name) {
  CCrashText path;
  path.Add(folder).AddChar('/').Add(name);
  unlink(path.Data());
  return open(path.Data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_DSYNC, 0600);
}

void InstallAltStack() {
  long minimum = sysconf(_SC_MINSIGSTKSZ);
  std::size_t bytes = kAltStackBytes + (minimum > 0 ? static_cast<std::size_t>(minimum) : 0);
  const std::size_t page = static_cast<std::size_t>(gFacts.pageSize);
  bytes = (bytes + page - 1) / page * page;
  // One guard page below the stack, so that overrunning it faults instead of writing over
  // whatever lies there.
  void* area = mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return;
  mprotect(area, page, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(area) + page;
  stack.ss_size = bytes;
  sigaltstack(&stack, nullptr);
}

}  // namespace

void CCrashHandler::OnSignal(int signal, void* infoPointer, void* ucontext) {
  const int savedErrno = errno;
  // A second thread that crashes meanwhile waits for the first to end the process.
  if (gCrashing.exchange(true)) {
    for (;;) pause();
  }
  const siginfo_t& info = *static_cast<const siginfo_t*>(infoPointer);
  const CCrashContext context(ucontext);
  {
    const CCrashMemory memory;
    static char folder[PATH_MAX];
    if (CCrashFolder::Choose(gFacts, folder, sizeof folder, true)) {
      // A file that cannot be created is skipped; the handler goes on with the next step.
      int fd = CreateCrashFile(folder, CCrashErrorLog::kFileName);
      if (fd >= 0) {
        CCrashErrorLog log(gFacts, info, context, kLocation);
        log.Write(fd, memory);
        close(fd);
      }
      fd = CreateCrashFile(folder, CCrashDumpWriter::kFileName);
      if (fd >= 0) {
        CCrashDumpWriter dump(fd, memory, static_cast<std::uint64_t>(gFacts.pageSize));
        dump.Write(info, context, savedErrno);
        fsync(fd);
        close(fd);
      }
    }
  }
  CCrashReporterLaunch::Start(gFacts);

  // The default action ends the process when the handler returns: the signal is pending
  // (blocked while the handler runs), and a fault would recur at the same instruction.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
  errno = savedErrno;
}

void CCrashHandler::Install(const char* startedAs) {
  CCrashFacts::Gather(gFacts, startedAs);
  InstallAltStack();
  struct sigaction action {};
  action.sa_sigaction = [](int signal, siginfo_t* info, void* ucontext) { OnSignal(signal, info, ucontext); };
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // All of them blocked while one is handled: a fault inside the handler then ends the
  // process at once instead of entering the handler again.
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

int RunCrashGuarded(int argc, char** argv, int (*programMain)(int, char**)) {
  CCrashHandler::Install(argc > 0 ? argv[0] : nullptr);
  return programMain(argc, argv);
}
