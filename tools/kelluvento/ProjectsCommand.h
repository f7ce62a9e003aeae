#pragma once
#include <filesystem>
#include <string>
#include <vector>

// kelluvento projects list|create|rename|delete ...: returns the exit status.
int RunProjects(const std::vector<std::string>& args);
extern const char* const kProjectsUsage;

// The suite's data folder: $KELC_DATA_DIR when set, else the station's "Paths" of the
// machine settings; throws with a readable message when neither names one.
std::filesystem::path SuiteDataFolder();
