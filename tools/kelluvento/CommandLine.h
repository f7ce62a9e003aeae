#pragma once
// Arguments of one sub-command: "--name value" options, "--flag" switches and the
// remaining positional words, in order.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
