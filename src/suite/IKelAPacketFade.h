#pragma once
// A write that glides: the packet value of a write (code 2) may also carry the time the
// new value is to take to arrive. Writers that do not know it leave it out, and a value
// without it, or with 0, is written at once.
#include <cstdint>

#include "platform/Unknown.h"

struct IKelAPacketFade : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("8C1E4F0A-5B6D-4E2A-9F37-2D61A4C7B905");
  virtual HRESULT get_FadeMs(std::uint32_t* out) = 0;
  virtual HRESULT put_FadeMs(std::uint32_t v) = 0;

 protected:
  ~IKelAPacketFade() = default;
};
