#pragma once
// What the project file holds, copied out of the document: the writer makes the text
// from this copy, so the text can be made on another thread while the document changes.
#include <cstdint>
#include <string>
#include <vector>

#include "model/LuventoEditPrjXMLDocument.h"
#include "platform/FileTime.h"
#include "platform/Guid.h"
#include "platform/HResult.h"
#include "suite/IKelALuventoProjectInfo.h"

struct CLuventoEditPrjXMLSnapshot {
  struct DataPoint {
    GUID gid;
    std::int32_t luventoType = 0;
    std::int32_t kind = 0;
    std::uint32_t access = 0;
    double value = 0;
    std::string stringValue, name, unit, description;
  };
  struct Installation {
    GUID gid;
    std::string name, url, userName, password, description;
    std::uint32_t room = 0;
    bool allRooms = false;
    std::vector<DataPoint> dataPoints;
  };

  std::string name, author, description, gidText;
  FileTime created = 0, modified = 0;
  bool connectAtStart = false;
  GUID statusFolderGid, connectionStateGid;
  std::vector<Installation> installations;

  // E_POINTER without a document or record, else S_OK.
  static HRESULT Take(ILuventoEditPrjXMLDocument* document, KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record,
                      CLuventoEditPrjXMLSnapshot& snapshot);
};
