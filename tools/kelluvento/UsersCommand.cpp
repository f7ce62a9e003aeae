/*
 * Runs the users subcommand over the station's user database kept under the suite data folder.
 * RunUsers picks list, add or remove by the first word and hands the remaining words to a helper.
 * Each helper opens its own CKelStationUserDb on the same path, so nothing is held between calls.
 * A database failure gives status 1 for add and 2 for remove.
 */
#include "UsersCommand.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "CommandLine.h"
#include "JsonOutput.h"
#include "platform/Utf8.h"
#include "ProjectsCommand.h"
#include "suite/KelStationUserDb.h"

using json = nlohmann::ordered_json;

const char* const kUsersUsage =
    "kelluvento users list\n"
    "  kelluvento users add NAME [--right GUID]...\n"
    "  kelluvento users remove NAME\n"
    "      The station's users; add reads the password from standard input.\n";

namespace {

// This builds a new database object at each call, on the path SuiteDataFolder()/Station/users.
CKelStationUserDb Db() { return CKelStationUserDb(SuiteDataFolder() / "Station" / "users"); }

int List() {
  json out = json::array();
  for (const auto& u : Db().Load()) {
    json rights = json::array();
    for (const auto& r : u.rights) rights.push_back(r.ToString36());
    out.push_back({{"name", u.name}, {"rights", rights}});  // never the hash
  }
  PrintJson(std::cout, out, 2);
  return 0;
}

int Add(const std::vector<std::string>& args) {
  std::string name;
  std::vector<GUID> rights;
  // Words may come in any order. Each --right takes the next word as a GUID and may repeat, and
  // the single word not starting with "--" is the name. For example, "alice --right G1 --right G2"
  // gives the name alice and two rights. A second bare word or any other "--" word is a usage
  // error.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--right") {
      if (i + 1 >= args.size()) throw UsageError("--right needs a GUID");
      auto g = GUID::Parse(args[++i]);
      if (!g) throw UsageError("not a GUID: " + args[i]);
      rights.push_back(*g);
    } else if (args[i].rfind("--", 0) == 0 || !name.empty()) {
      throw UsageError("unexpected argument " + args[i]);
    } else {
      name = args[i];
    }
  }
  if (name.empty()) throw UsageError("users add needs a NAME");
  RequireCleanText("NAME", name);
  // The password comes from standard input only, never from an argument.
  std::string password;
  // getline reads one line without its newline. At end of input the password is left empty and is
  // still passed to Add.
  std::getline(std::cin, password);
  // Any nonzero result from the database counts as a failure of the system, exit status 1.
  if (Db().Add(name, password, rights) != 0) {
    std::cerr << "kelluvento: cannot store the user\n";
    return 1;
  }
  PrintJson(std::cout, json{{"name", name}});
  return 0;
}

int Remove(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError("users remove needs one NAME");
  // Any nonzero result is reported as an unknown user with status 2, the status for bad input.
  if (Db().Remove(args[0]) != 0) {
    std::cerr << "kelluvento: no user " << Utf8Repair(args[0]) << "\n";
    return 2;
  }
  PrintJson(std::cout, json{{"name", args[0]}});
  return 0;
}

}  // namespace

int RunUsers(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("users needs list, add or remove");
  // rest drops the subcommand word. List never reads it, so extra words after "list" are accepted
  // silently.
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "list") return List();
  if (args[0] == "add") return Add(rest);
  if (args[0] == "remove") return Remove(rest);
  throw UsageError("unknown users command: " + args[0]);
}
