/*
 * Message boxes become flushed lines on standard output: a yes/no question returns No, and every
 * other kind returns OK.
 */
#include "app/LuventoHeadlessUserInterface.h"

#include <cstdio>

int CLuventoHeadlessUserInterface::ShowMessageBox(const std::string& text, BoxKind kind) {
  const char* label = kind == BoxKind::YesNoQuestion ? "Question (answered No)" : kind == BoxKind::Stop ? "Stop" : "Warning";
  std::printf("%s: %s\n", label, text.c_str());
  std::fflush(stdout);
  return kind == BoxKind::YesNoQuestion ? kNo : kOk;
}

void CLuventoHeadlessUserInterface::Quit(int exitCode) {
  // The code is stored before the flag, so a loop that sees the flag reads the code.
  exitCode_.store(exitCode);
  quit_.store(true);
}
