#pragma once
// The project's groups and scenes in a file of their own beside the project file, which
// keeps its format; the companion and the editor read and write the same file.
#include <filesystem>
#include <string>
#include <vector>

#include "app/LuventoProjectSideFile.h"
#include "groups/LuventoGroupBook.h"

class CLuventoGroupsFile {
 public:
  static constexpr const char* kFileName = "LuventoGroups.json";

  explicit CLuventoGroupsFile(std::filesystem::path projectFolder) : file_(std::move(projectFolder), kFileName) {}

  // The groups and scenes; none when there is no file. A file that does not parse is moved
  // aside (named with `now`); what could not be read is said in `problems`, one text each.
  CLuventoGroupBook Read(const std::string& now, std::vector<std::string>& problems) const;
  // Replaces the file atomically (owner only); the reason when it could not.
  std::string Write(const CLuventoGroupBook& book) const { return file_.Write(book.ToJson()); }
  const std::filesystem::path& File() const { return file_.File(); }

 private:
  CLuventoProjectSideFile file_;
};
