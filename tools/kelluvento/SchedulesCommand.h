#pragma once
#include <string>
#include <vector>

// kelluvento schedules add|list|remove|enable|disable|location|next FILE ...: returns the
// exit status.
int RunSchedules(const std::vector<std::string>& args);
extern const char* const kSchedulesUsage;
