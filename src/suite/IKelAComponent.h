#pragma once
// A project's component, and the interface a text is read from.
#include <string>

#include "platform/Unknown.h"

struct IKelAComponent : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("F0F0EDF4-51E5-427B-AAE9-90E0B94BD273");
  virtual HRESULT GetClassId(GUID* out) = 0;  // slot 3

 protected:
  ~IKelAComponent() = default;
};

struct IKelAText : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("D6C99AA5-C7D6-4978-B638-D7432E900F98");
  virtual HRESULT GetText(std::string* out) = 0;  // slot 3

 protected:
  ~IKelAText() = default;
};
