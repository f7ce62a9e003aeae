#pragma once
#include <string>
#include <vector>

// kelluvento box send ...: returns the exit status.
int RunBoxSend(const std::vector<std::string>& args);
extern const char* const kBoxSendUsage;
