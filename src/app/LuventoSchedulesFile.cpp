#include "app/LuventoSchedulesFile.h"

#include "schedules/LuventoScheduleCheck.h"
#include "schedules/LuventoScheduleJson.h"

CLuventoSchedulesFile::Content CLuventoSchedulesFile::Read(const std::string& now) const {
  Content content;
  CLuventoProjectSideFile::Content read = file_.Read(now);
  if (!read.problem.empty()) {
    content.problem = read.problem;
    // Moved aside: the next write makes a new file; still in place: it stays.
    content.mayWrite = !std::filesystem::exists(file_.File());
    return content;
  }
  if (read.value.is_null()) return content;
  std::string reason;
  if (auto schedules = schedule_json::FromJson(read.value, reason)) {
    content.schedules = std::move(*schedules);
    return content;
  }
  content.problem = file_.MoveAside(now, "cannot be used (" + reason + ")");
  content.mayWrite = !std::filesystem::exists(file_.File());
  return content;
}

std::string CLuventoSchedulesFile::Write(const CLuventoSchedules& schedules) const {
  // What is written must read back: a fault found here is a fault of the caller's checks.
  if (std::string problem = schedule_check::Schedules(schedules); !problem.empty())
    return "the schedules were not written: " + problem;
  return file_.Write(schedule_json::ToJson(schedules));
}
