#pragma once
#include <string>
#include <vector>

// kelluvento project dump FILE [--show-secrets] / project resave IN OUT [...]:
// returns the exit status.
int RunProject(const std::vector<std::string>& args);
extern const char* const kProjectUsage;
