/*
 * Splits a sub-command's words into value options, flags and positional words, and holds the
 * shared checks that turn bad text or numbers into a UsageError.
 */
#include "CommandLine.h"

#include <cmath>

#include "platform/CLocale.h"
#include "platform/Utf8.h"

CommandLine::CommandLine(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                         const std::set<std::string>& flags) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Any word that does not start with "--" is positional, including "-x" and a lone "-".
    if (a.rfind("--", 0) != 0) {
      positional_.push_back(a);
    } else if (valueOptions.count(a)) {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      // The next word is taken as the value as it stands, even when it starts with "--"; a
      // repeated option keeps its last value.
      values_[a] = args[++i];
    } else if (flags.count(a)) {
      flags_.insert(a);
    } else {
      throw UsageError("unknown option " + a);
    }
  }
}

std::optional<std::string> CommandLine::Value(const std::string& option) const {
  auto it = values_.find(option);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void RequireCleanText(const std::string& what, const std::string& text) {
  if (!IsValidUtf8(text)) throw UsageError(what + " is not UTF-8 text");
  if (!IsCleanUtf8(text)) throw UsageError(what + " holds control characters");
}

double RequireFiniteNumber(const std::string& what, const std::string& text) {
  auto value = ParseDoubleC(text);
  // A value that parses but is infinite or NaN is refused as well.
  if (!value || !std::isfinite(*value)) throw UsageError("not a finite number: " + what);
  return *value;
}
