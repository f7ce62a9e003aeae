#pragma once
// The message lists of the service without windows: every message becomes one line on
// standard output, "Luvento: " or "System: " in front, flushed at once so that the
// journal of a service manager shows it as it happens, and the same line in the trace log.
#include <cstdio>
#include <mutex>

#include "model/LuventoBoxHost.h"

class CLuventoConsoleMessages final : public ILuventoMessageOutput {
 public:
  explicit CLuventoConsoleMessages(std::FILE* out = stdout) : out_(out) {}

  void AddLuventoMessage(const std::string& text, COLORREF colour) override;
  void AddSystemMessage(const std::string& text, COLORREF colour) override;

 private:
  void Line(const char* list, const std::string& text);

  std::FILE* out_;
  std::mutex mutex_;  // sequences and the gateway's reports may come from other threads
};
