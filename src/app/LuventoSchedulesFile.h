#pragma once
// The project's schedules in their own file beside the project file, whose format stays
// as it is. A file that does not parse, or whose schedules cannot be taken, is moved
// aside with its time in the name and the reason said; one that could not be moved is
// never written over.
#include <filesystem>
#include <string>

#include "app/LuventoProjectSideFile.h"
#include "schedules/LuventoSchedule.h"

class CLuventoSchedulesFile {
 public:
  static constexpr const char* kFileName = "LuventoSchedules.json";

  explicit CLuventoSchedulesFile(std::filesystem::path projectFolder) : file_(std::move(projectFolder), kFileName) {}

  struct Content {
    CLuventoSchedules schedules;  // none when there is no file or it was not taken
    std::string problem;          // why it was not taken and where it went; else empty
    bool mayWrite = true;         // false: a damaged file stays in place, not to be replaced
  };
  // `now` names a moved-aside copy ("YYYYmmdd-HHMMSS").
  Content Read(const std::string& now) const;
  // Checks and replaces the file atomically (owner only); the reason when it could not.
  std::string Write(const CLuventoSchedules& schedules) const;

  const std::filesystem::path& File() const { return file_.File(); }

 private:
  CLuventoProjectSideFile file_;
};
