#pragma once
// A failed call of a component, raised where the caller cannot go on and caught at the
// boundary of the operation (start, packet, load or save).
#include <stdexcept>
#include <string>

#include "platform/Guid.h"
#include "platform/HResult.h"

class ComError : public std::runtime_error {
 public:
  explicit ComError(HRESULT hr, const GUID& iid = GUID_NULL);
  HRESULT Error() const { return hr_; }
  const GUID& Interface() const { return iid_; }

 private:
  HRESULT hr_;
  GUID iid_;
};

inline void ThrowIfFailed(HRESULT hr, const GUID& iid = GUID_NULL) {
  if (FAILED(hr)) throw ComError(hr, iid);
}

// "0x8004A002": the way result codes are shown to people and scripts.
std::string FormatHResult(HRESULT hr);
