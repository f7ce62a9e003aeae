/*
 * Builds the exception's message from the result code in hex, adding the braced interface id
 * unless it is the null id.
 */
#include "platform/ComError.h"

#include <cstdio>

std::string FormatHResult(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

ComError::ComError(HRESULT hr, const GUID& iid)
    : std::runtime_error("component call failed with " + FormatHResult(hr) +
                         (iid.IsNull() ? std::string() : " on " + iid.ToRegistryString())),
      hr_(hr),
      iid_(iid) {}
