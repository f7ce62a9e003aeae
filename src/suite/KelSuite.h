#pragma once
// Registers the suite's classes of this process under their class ids, all working on
// the given data folder (Projects/, Station/ below it).
#include <filesystem>

#include "platform/Clock.h"

void RegisterSuiteClasses(const std::filesystem::path& dataFolder, const IClock& clock = SystemClock::Instance());
void UnregisterSuiteClasses();
