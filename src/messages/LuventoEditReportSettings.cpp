#include "messages/LuventoEditReportSettings.h"

std::string CLuventoEditReportSettings::JoinAddress(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  std::string joined = folder;
  while (!joined.empty() && (joined.back() == '/' || joined.back() == '\\')) joined.pop_back();
  return joined + "/" + name;
}
