#pragma once
// Starts the suite's crash-report program beside the crashed one, with the program's file
// name as its only argument. From the signal handler: a raw fork (glibc's fork runs the
// atfork handlers and takes malloc's locks, which the crash may have left held) and execve
// with an argument list, never a shell.
struct CCrashFacts;

class CCrashReporterLaunch {
 public:
  // True when the reporter's process was made; whether it could be run is its own affair.
  static bool Start(const CCrashFacts& facts);
};
