#pragma once
// The crash handler: a fatal signal (segmentation fault, bus error, illegal instruction,
// floating-point error, abort) writes "ERRORLOG.TXT" and "CRASH.DMP" into the crash folder
// (CCrashFolder), starts "KelCrashReport" from the program's folder with the program's file
// name, and then lets the signal take its default course (a core dump where the system
// keeps them). The handler runs on an alternate stack so that a stack overflow is
// reported too, and uses async-signal-safe calls only.
//
// The alternate stack belongs to the thread that installs the handler (the main thread);
// other threads are reported on their own stacks.
class CCrashHandler {
 public:
  // The location text of the report.
  static constexpr const char* kLocation = "ExceptionAttacher - AfxWinMain";

  // Gathers what the handler needs and installs it; startedAs is argv[0]. Call once,
  // first thing in main.
  static void Install(const char* startedAs);

 private:
  static void OnSignal(int signal, void* info, void* ucontext);
};

// The program's entry: installs the crash handler, then runs programMain.
int RunCrashGuarded(int argc, char** argv, int (*programMain)(int argc, char** argv));
