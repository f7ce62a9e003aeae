/*
 * Looks up a schedule by name, ignoring case, and returns the first match in list order or null;
 * the pointer points into the schedules vector.
 */
#include "schedules/LuventoSchedule.h"

#include <strings.h>

CLuventoSchedule* CLuventoSchedules::Find(const std::string& name) {
  for (CLuventoSchedule& schedule : schedules)
    if (strcasecmp(schedule.name.c_str(), name.c_str()) == 0) return &schedule;
  return nullptr;
}

const CLuventoSchedule* CLuventoSchedules::Find(const std::string& name) const {
  return const_cast<CLuventoSchedules*>(this)->Find(name);
}
