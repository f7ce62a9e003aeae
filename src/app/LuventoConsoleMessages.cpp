#include "app/LuventoConsoleMessages.h"

#include "support/TraceSink.h"

void CLuventoConsoleMessages::AddLuventoMessage(const std::string& text, COLORREF) { Line("Luvento", text); }

void CLuventoConsoleMessages::AddSystemMessage(const std::string& text, COLORREF) { Line("System", text); }

void CLuventoConsoleMessages::Line(const char* list, const std::string& text) {
  std::lock_guard lock(mutex_);
  std::fprintf(out_, "%s: %s\n", list, text.c_str());
  std::fflush(out_);
  // The journal keeps standard output; the trace keeps the same lines beside the suite's.
  KelUtil::WriteTrace(std::string(list) + ": " + text);
}
