#pragma once
// What the crash handler needs to know but may not ask for once the program has crashed
// (getenv, getpwuid, sysconf, localtime are not async-signal-safe): gathered at start, kept
// in fixed buffers.
#include <climits>
#include <cstdint>

struct CCrashFacts {
  char programPath[PATH_MAX] = {};    // the executable, links resolved
  char programFolder[PATH_MAX] = {};
  const char* programName = "";       // points into programPath
  char reporterPath[PATH_MAX] = {};   // "KelCrashReport" beside the program
  char stateFolder[PATH_MAX] = {};    // the fallback crash folder; empty without a home
  char userName[256] = {};
  long processors = 0;
  long pageSize = 4096;
  std::int64_t utcOffsetSeconds = 0;  // of local time at start
  std::uint64_t addressSpaceLimit = 0;  // RLIMIT_AS in bytes, 0 for none
  long maxDescriptors = 1024;

  // Fills the facts. programPath, when /proc/self/exe cannot be read, is the path the
  // program was started with.
  static void Gather(CCrashFacts& facts, const char* startedAs);
};
