#pragma once
#include <string>
#include <vector>

// kelluvento users list|add|remove ...: returns the exit status.
int RunUsers(const std::vector<std::string>& args);
extern const char* const kUsersUsage;
