#pragma once
#include <filesystem>
#include <string>
#include <vector>

// kelluvento projects list|create|rename|delete ...: returns the exit status.
int RunProjects(const std::vector<std::string>& args);
extern const char* const kProjectsUsage;

// The suite's data folder for the companion: $KELC_DATA_DIR until the machine hive's
// "Paths" are read here; throws with a readable message when it is not set.
std::filesystem::path SuiteDataFolder();
