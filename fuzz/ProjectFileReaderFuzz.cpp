// The project file reader on arbitrary bytes: it must never crash, hang or read out of
// bounds, whatever a damaged or hostile "KelLuventoData.xml" holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/LuventoEditPrjXMLReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CLuventoEditPrjXMLPlainDocument document;
  CLuventoEditPrjXMLReader reader(&document);
  reader.LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
  // Whatever loaded must be usable as the editor uses it.
  CLuventoInstallationMgr& mgr = document.GetInstallationMgr();
  for (int i = 0; i < mgr.GetCount(); ++i) {
    CLuventoInstallation* inst = mgr.GetAt(i);
    if (inst->GetRoom() > 7 || inst->GetPassword().size() > 63) __builtin_trap();
    for (int d = 0; d < inst->GetDataPointCount(); ++d) inst->GetDataPointAt(d)->GetValueText();
  }
  return 0;
}
