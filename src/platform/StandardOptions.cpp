/*
 * Answers --help or --version before a program's own parsing, looking only at arguments before the
 * first "--".
 */
#include "platform/StandardOptions.h"

#include <algorithm>
#include <iostream>

std::string_view ProgramVersion() { return LUVENTO_VERSION; }

std::optional<int> AnswerStandardOptions(const std::vector<std::string>& args, std::string_view program,
                                         std::string_view usage) {
  // Example: {"--version", "--help"} prints the version only, and {"--", "--help"} answers
  // nothing.
  const auto end = std::find(args.begin(), args.end(), "--");
  // The first of the two wins, as with most programs.
  for (auto arg = args.begin(); arg != end; ++arg) {
    if (*arg == "--help") {
      std::cout << usage << std::flush;
      return 0;
    }
    if (*arg == "--version") {
      std::cout << program << ' ' << ProgramVersion() << std::endl;
      return 0;
    }
  }
  return std::nullopt;
}
