/*
 * Turns a failed command result into text and sends it as a red System line, or into the trace
 * when there is no message output.
 */
#include "app/LuventoCommandFailure.h"

#include "model/LuventoBoxHost.h"
#include "platform/Colour.h"
#include "platform/ComError.h"
#include "support/TraceSink.h"

std::string CommandFailureText(unsigned id, HRESULT hr) {
  return "Command " + std::to_string(id) + " failed: " + FormatHResult(hr);
}

void ReportCommandResult(unsigned id, HRESULT hr, ILuventoMessageOutput* output) {
  if (SUCCEEDED(hr)) return;
  const std::string text = CommandFailureText(id, hr);
  if (output)
    output->AddSystemMessage(text, colours::kError);
  else
    KelUtil::WriteTrace(text);
}
