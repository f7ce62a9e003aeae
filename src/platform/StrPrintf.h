#pragma once
// printf-style formatting into a string (the C locale is the program's numeric locale).
#include <string>

std::string StrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// For formats taken from the string table.
std::string StrPrintfV(const char* format, ...);
