#pragma once
// Arguments of one sub-command: "--name value" options, "--flag" switches and the
// remaining positional words, in order.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Bad input: a usage error or a value the project file cannot keep (exit status 2).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of the system, such as a file that cannot be written (exit status 1).
class SystemFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Refuses text that is not UTF-8 or holds characters a project file cannot keep
// (control characters other than tab, line feed and carriage return); what names it.
void RequireCleanText(const std::string& what, const std::string& text);
// A number given on the command line, refused when it is not a finite number.
double RequireFiniteNumber(const std::string& what, const std::string& text);

class CommandLine {
 public:
  // valueOptions take the next word as their value; flags stand alone. Anything else
  // starting with "--" is a usage error.
  CommandLine(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
              const std::set<std::string>& flags);

  std::optional<std::string> Value(const std::string& option) const;
  bool Has(const std::string& flag) const { return flags_.count(flag) != 0; }
  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::set<std::string> flags_;
  std::vector<std::string> positional_;
};
