#pragma once
// What the store keeps of one project.
#include <string>

#include "platform/FileTime.h"
#include "platform/Guid.h"

struct KelLuventoProjectRecord {
  GUID gid;
  std::string name;
  std::string author;
  std::string description;
  FileTime created = 0;
  FileTime modified = 0;
};
