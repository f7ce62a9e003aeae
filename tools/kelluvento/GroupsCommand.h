#pragma once
#include <string>
#include <vector>

// kelluvento groups add|change|rename|remove|list and scenes store|set|rename|remove|list|recall:
// return the exit status.
int RunGroups(const std::vector<std::string>& args);
int RunScenes(const std::vector<std::string>& args);
extern const char* const kGroupsUsage;
extern const char* const kScenesUsage;
