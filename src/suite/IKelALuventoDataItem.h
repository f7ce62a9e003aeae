#pragma once
// The project's item as the suite's visualisation shows it; its record is queried from it.
#include <string>

#include "platform/Unknown.h"

namespace KELLUVENTOOBJECTS {

struct IKelALuventoDataItem : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("CD1688E8-F017-4049-B37C-3D60CC617C62");
  virtual HRESULT GetItemId(GUID* out) = 0;           // slot 3
  virtual HRESULT GetItemKey(GUID* out) = 0;          // slot 4
  virtual HRESULT GetItemFolder(std::string* out) = 0;  // slot 5
  // Slots 6 to 9 carry the item's icon and ordering for the suite; E_NOTIMPL here.
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT Reserved8() = 0;
  virtual HRESULT Reserved9() = 0;
  virtual HRESULT GetItemName(std::string* out) = 0;  // slot 10

 protected:
  ~IKelALuventoDataItem() = default;
};

}  // namespace KELLUVENTOOBJECTS
