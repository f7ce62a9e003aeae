#pragma once
// "--help" and "--version", answered alike by every program of the editor before it reads
// the rest of its command line or opens a display.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The project's version, as the build gives it ("0.1.0").
std::string_view ProgramVersion();

// When an argument is "--help" (the usage text goes to standard output) or "--version"
// ("<program> <version>"), answers it and gives the exit status 0; otherwise nothing, and
// the program goes on with its own parsing. Arguments after "--" are never options.
std::optional<int> AnswerStandardOptions(const std::vector<std::string>& args, std::string_view program,
                                         std::string_view usage);
