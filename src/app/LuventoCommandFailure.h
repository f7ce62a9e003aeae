#pragma once
// The one rule for a command whose handler returns a failure and said nothing of it: a red
// System line naming the command and the result code goes through the message output, or
// into the trace where there is no output, so no failing command ends without a trace of
// it. The command router leaves it out where the handler told the failure itself.
#include <string>

#include "platform/HResult.h"

class ILuventoMessageOutput;

// "Command 32800 failed: 0x80004005".
std::string CommandFailureText(unsigned id, HRESULT hr);
// Nothing for a success (S_OK, S_FALSE).
void ReportCommandResult(unsigned id, HRESULT hr, ILuventoMessageOutput* output);
