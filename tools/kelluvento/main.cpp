// kelluvento: the Luvento editor's companion for installers and scripts.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "BoxSendCommand.h"
#include "CommandLine.h"
#include "GroupsCommand.h"
#include "ProjectCommand.h"
#include "ProjectsCommand.h"
#include "SchedulesCommand.h"
#include "SequenceCommand.h"
#include "UsersCommand.h"
#include "platform/ComError.h"
#include "platform/StandardOptions.h"
#include "platform/StrPrintf.h"
#include "platform/Utf8.h"

namespace {

// Each usage text starts with its own "kelluvento ..." line, and its later lines carry their own
// indent. Prefixing each with two spaces gives every command the same indent under "Commands:".
void PrintHelp(std::ostream& out) {
  out << "kelluvento: drive Luvento boxes and inspect Luvento projects from a shell.\n"
         "Output is JSON on standard output, errors go to standard error as one line; the\n"
         "exit status is 0 on success, 2 for bad input and 1 for a failure of the system.\n\n"
         "Commands:\n  "
      << kBoxSendUsage << "  " << kProjectsUsage << "  " << kUsersUsage << "  " << kSequenceParseUsage << "  "
      << kProjectUsage << "  " << kSchedulesUsage << "  " << kGroupsUsage << "  " << kScenesUsage
      << "  kelluvento --help\n      This text.\n  kelluvento --version\n      The program's name and version.\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The help is rendered once into a string so that AnswerStandardOptions can print it for --help.
  // PrintHelp itself serves the bare and -h cases below.
  std::ostringstream help;
  PrintHelp(help);
  // Only the first word: the words of a command may be any text (a name, a description).
  const std::vector<std::string> first(args.begin(), args.begin() + (args.empty() ? 0 : 1));
  if (auto answered = AnswerStandardOptions(first, "kelluvento", help.str())) return *answered;
  // No arguments at all is bad input, so the help goes to standard error with status 2. "-h" and
  // "help" print it to standard output with status 0.
  if (args.empty() || args[0] == "-h" || args[0] == "help") {
    PrintHelp(args.empty() ? std::cerr : std::cout);
    return args.empty() ? 2 : 0;
  }
  try {
    // Two-word commands must match both words, and every handler receives only the words after its
    // command. For example, "box send a b" passes {a, b} to RunBoxSend.
    if (args.size() >= 2 && args[0] == "box" && args[1] == "send")
      return RunBoxSend({args.begin() + 2, args.end()});
    if (args[0] == "project") return RunProject({args.begin() + 1, args.end()});
    if (args[0] == "projects") return RunProjects({args.begin() + 1, args.end()});
    if (args[0] == "users") return RunUsers({args.begin() + 1, args.end()});
    if (args[0] == "schedules") return RunSchedules({args.begin() + 1, args.end()});
    if (args[0] == "groups") return RunGroups({args.begin() + 1, args.end()});
    if (args[0] == "scenes") return RunScenes({args.begin() + 1, args.end()});
    if (args.size() >= 2 && args[0] == "sequence" && args[1] == "parse")
      return RunSequenceParse({args.begin() + 2, args.end()});
    // The message shows at most the first two words. For example, "frobnicate a b" reports
    // "unknown command: frobnicate a".
    throw UsageError("unknown command: " + args[0] + (args.size() > 1 ? " " + args[1] : ""));
  } catch (const UsageError& e) {
    std::cerr << "kelluvento: " << Utf8Repair(e.what()) << " (see kelluvento --help)\n";
    return 2;
  } catch (const SystemFailure& e) {
    std::cerr << "kelluvento: " << Utf8Repair(e.what()) << "\n";
    return 1;
  } catch (const ComError& e) {
    // The component's code prints as eight upper-case hex digits, so a code of 5 shows as
    // 0x00000005.
    std::cerr << "kelluvento: " << Utf8Repair(args[0]) << ": the suite's component failed with code "
              << StrPrintf("0x%08X", static_cast<unsigned>(e.Error())) << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "kelluvento: " << Utf8Repair(args[0]) << ": out of memory\n";
    return 1;
  } catch (const std::exception&) {
    // A library's own text would mean nothing to the user.
    std::cerr << "kelluvento: " << Utf8Repair(args[0]) << ": unexpected internal failure\n";
    return 1;
  }
}
