#pragma once
// A JSON file of the project's own in its folder beside the project file (light levels,
// schedules, groups and scenes), so that the project file keeps its format. Written
// atomically with the owner's rights; a file that does not parse is moved aside with its
// time in the name, never overwritten by an empty one, and the reason is returned.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

class CLuventoProjectSideFile {
 public:
  CLuventoProjectSideFile(std::filesystem::path projectFolder, const std::string& fileName)
      : file_(std::move(projectFolder) / fileName) {}

  struct Content {
    nlohmann::json value;  // null when there is no file or it did not parse
    std::string problem;   // why it could not be read (and where it was moved), else empty
  };
  // `now` names the moved-aside copy ("<file>.damaged-YYYYmmdd-HHMMSS").
  Content Read(const std::string& now) const;
  // Moves a file whose content its owner cannot take out of the way, as Read does with one
  // that does not parse; says where it went (or why it could not), after `why`.
  std::string MoveAside(const std::string& now, const std::string& why) const;
  // Replaces the file atomically; the reason when it could not, else empty.
  std::string Write(const nlohmann::json& value) const;

  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};
