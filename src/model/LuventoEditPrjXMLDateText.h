#pragma once
// The display text of a project time in the project file: local time in the user's
// regional format, or "Invalid DateTime" when the time has no such form. Nothing parses
// these texts back.
#include <string>

#include "platform/FileTime.h"

std::string FormatProjectDateText(FileTime time);
