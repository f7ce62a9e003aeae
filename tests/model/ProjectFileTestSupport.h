#pragma once
// Helpers shared by the project file tests: fixture paths and a comparable text form of everything a project file carries into the document.
#include <sstream>
#include <string>

#include "ReadFile.h"
#include "TempDir.h"
#include "model/ItLuventoInst.h"
#include "model/LuventoEditPrjXMLDocument.h"

inline std::string FixturePath(const std::string& name) { return std::string(PROJECTFILES_DIR) + "/" + name; }

using testing_support::ReadFile;
using testing_support::TempDir;

// One line per installation and per data point with every field the file fills.
// Data points a file does not list get fresh GUIDs on every load; leave them out of
// comparisons between two loads with withDataPointGids = false.
inline std::string DescribeDocument(ILuventoEditPrjXMLDocument& document, bool withDataPointGids = true) {
  std::ostringstream out;
  out << "connectAtStart=" << document.GetConnectAtStart() << " status=" << document.GetStatusFolderGid().ToString36()
      << " conn=" << document.GetConnectionStateGid().ToString36() << "\n";
  CItLuventoInst it(document.GetInstallationMgr());
  for (CLuventoInstallation* inst = it.Current(); inst; inst = it.Next()) {
    out << "device " << inst->GetGid().ToString36() << " name=" << inst->GetName() << " url=" << inst->GetUrl()
        << " user=" << inst->GetUserName() << " password=" << inst->GetPassword()
        << " description=" << inst->GetDescription() << " room=" << inst->GetRoom()
        << " allRooms=" << inst->GetAllRooms() << "\n";
    for (int i = 0; i < inst->GetDataPointCount(); ++i) {
      const CLuventoDataPoint* dp = inst->GetDataPointAt(i);
      out << "  dp " << dp->GetLuventoType() << " " << (withDataPointGids ? dp->GetGid().ToString36() : "") << " name=" << dp->GetName()
          << " access=" << dp->GetAccess() << " unit=" << dp->GetUnit() << " description=" << dp->GetDescription()
          << " value=" << dp->GetValue() << " text=" << dp->GetStringValue() << "\n";
    }
  }
  return out.str();
}
