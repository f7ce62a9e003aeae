/*
 * Gathers at start everything the crash handler will need, using calls that are not
 * async-signal-safe, and stores it in the fixed buffers of CCrashFacts. Values that cannot be
 * learned keep their defaults.
 */
#include "support/crash/CrashFacts.h"

#include <pwd.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void CopyInto(char* to, std::size_t size, const std::string& text) {
  // Truncates to size - 1 characters and always terminates; size must be at least 1.
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(to, text.data(), n);
  to[n] = 0;
}

std::string StateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The base directory rule: a relative value is invalid and ignored.
  if (state && state[0] == '/') return std::string(state) + "/KelC/Crash";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/KelC/Crash";
  return {};
}

std::string UserName() {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  // Falls back to $USER, then to the numeric user id.
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
    return found->pw_name;
  if (const char* user = std::getenv("USER")) return user;
  return std::to_string(geteuid());
}

}  // namespace

void CCrashFacts::Gather(CCrashFacts& facts, const char* startedAs) {
  char resolved[PATH_MAX];
  // readlink does not terminate its result, so n gives the length.
  const ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  std::string path = n > 0 ? std::string(resolved, static_cast<std::size_t>(n)) : std::string(startedAs ? startedAs : "");
  CopyInto(facts.programPath, sizeof facts.programPath, path);
  const std::size_t slash = path.rfind('/');
  // Example: "/opt/k/bin/kelc" gives folder "/opt/k/bin" and name "kelc"; "/kelc" gives "/"; a
  // bare "kelc" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  CopyInto(facts.programFolder, sizeof facts.programFolder, folder);
  // Points into programPath, so it stays valid as long as facts does.
  facts.programName = facts.programPath + (slash == std::string::npos ? 0 : slash + 1);
  // A folder of "/" yields "/KelCrashReport" rather than a doubled slash.
  CopyInto(facts.reporterPath, sizeof facts.reporterPath, (folder == "/" ? "" : folder) + "/KelCrashReport");
  CopyInto(facts.stateFolder, sizeof facts.stateFolder, StateFolder());
  CopyInto(facts.userName, sizeof facts.userName, UserName());

  facts.processors = sysconf(_SC_NPROCESSORS_ONLN);
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) facts.pageSize = page;
  const time_t now = time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local)) facts.utcOffsetSeconds = local.tm_gmtoff;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) facts.addressSpaceLimit = limit.rlim_cur;
  // Limits of 2^20 or more keep the default 1024.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 1u << 20)
    facts.maxDescriptors = static_cast<long>(limit.rlim_cur);
}
