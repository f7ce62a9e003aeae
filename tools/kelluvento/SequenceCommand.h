#pragma once
#include <string>
#include <vector>

// kelluvento sequence parse FILE: returns the exit status.
int RunSequenceParse(const std::vector<std::string>& args);
extern const char* const kSequenceParseUsage;
