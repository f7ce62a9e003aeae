#pragma once
// The callback through which packets arrive, on any thread.
#include "suite/IKelAPacketCarrier.h"

struct IKelAPacketListener : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("1025160C-EBF8-4DFE-A5C3-4BA6EC9B09C7");
  virtual HRESULT OnPacket(IKelAPacketCarrier* carrier) = 0;  // slot 3

 protected:
  ~IKelAPacketListener() = default;
};

// The document's listener uses the same interface under the common namespace.
namespace KELCOMMON {
using IKelAPacketListener = ::IKelAPacketListener;
}
