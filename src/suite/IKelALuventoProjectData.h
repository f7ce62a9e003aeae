#pragma once
// The data a program keeps in a project under its key: folder, item, record.
#include <string>

#include "suite/IKelALuventoDataItem.h"
#include "suite/IKelALuventoProjectInfo.h"

namespace KELLUVENTOOBJECTS {

struct IKelALuventoProjectData : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("13C5A71B-973B-484A-BE24-A5BEBB267EBB");
  virtual HRESULT GetKey(GUID* out) = 0;                                     // slot 3
  virtual HRESULT GetFolder(std::string* out) = 0;                           // slot 4
  virtual HRESULT GetItem(IKelALuventoDataItem** out) = 0;                   // slot 5
  // Stores author, description and modification time of the record.
  virtual HRESULT CommitProjectInfo(IKelALuventoProjectInfo* record) = 0;    // slot 6

 protected:
  ~IKelALuventoProjectData() = default;
};

}  // namespace KELLUVENTOOBJECTS
