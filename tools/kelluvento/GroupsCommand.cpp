/*
 * Runs the "groups" and "scenes" sub-commands: each loads the project for its installations'
 * names, reads the group book kept beside the project file, changes it through the model, writes
 * it back and prints the result as JSON. Every change holds CProjectFileLock across the whole
 * read, change and write, while the list commands read without it. A model call returns a problem
 * string that Require turns into a UsageError, so a refused change throws before WriteBook and the
 * file stays as it was. Only scene recall talks to boxes: it hands each box its values or a fade,
 * then polls until all settle or a deadline passes.
 */
#include "GroupsCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "CommandLine.h"
#include "CompanionBoxHost.h"
#include "JsonOutput.h"
#include "ProjectCommand.h"
#include "ProjectFileLock.h"
#include "app/LuventoGroupsFile.h"
#include "fades/LuventoFadeEngine.h"
#include "model/ItLuventoInst.h"
#include "model/LuventoQuantityNames.h"
#include "platform/Clock.h"
#include "platform/FileTime.h"
#include "platform/Utf8.h"

const char* const kGroupsUsage =
    "kelluvento groups add FILE --name NAME --members NAME[,NAME...]\n"
    "  kelluvento groups change FILE --name NAME --members NAME[,NAME...]\n"
    "    Makes (or changes) a group of the project FILE. Members are installations or other\n"
    "    groups, by name (an installation also by its GUID); groups may overlap and hold\n"
    "    groups, never themselves: such a change is refused with the path of the cycle.\n"
    "  kelluvento groups rename FILE NAME NEWNAME\n"
    "  kelluvento groups remove FILE NAME\n"
    "    A group that another holds is not removed.\n"
    "  kelluvento groups list FILE\n"
    "    [{\"name\":..,\"gid\":..,\"installations\":[{\"gid\":..,\"name\":..}],\"groups\":[..],\n"
    "    \"resolved\":[GUID..]}]; \"resolved\" are the installations at every depth, each once.\n"
    "    Groups and scenes are kept in LuventoGroups.json beside FILE; changes are made\n"
    "    under the editor's project lock.\n";

const char* const kScenesUsage =
    "kelluvento scenes store FILE --name NAME --group GROUP [--fade SECONDS]\n"
    "    Stores what the group's installations hold in FILE (lightness, ACV, colour) as the\n"
    "    scene NAME, made or replaced; without --fade a scene stored again keeps its fade.\n"
    "  kelluvento scenes set FILE NAME [--installation NAME Q=V... Q=...] [--sequence S]\n"
    "      [--fade SECONDS]\n"
    "    Edits a scene value by value: Q=V sets a quantity of the installation, \"Q=\" takes\n"
    "    it out; Q is one of red green blue white colortemp acv lightness x y ext. --sequence\n"
    "    names a sequence the installation starts (\"\" for none).\n"
    "  kelluvento scenes rename FILE NAME NEWNAME\n"
    "  kelluvento scenes remove FILE NAME\n"
    "  kelluvento scenes list FILE\n"
    "    [{\"name\":..,\"group\":..,\"fadeMs\":..,\"targets\":[{\"installation\":..,\n"
    "    \"installationName\":..,\"values\":{..},\"sequence\":..}]}]\n"
    "  kelluvento scenes recall FILE NAME\n"
    "    Sends every installation of the scene its values, all boxes at once, gliding over\n"
    "    the scene's fade; prints {\"messages\":[..],\"installations\":N,\"failed\":N} and exits 1\n"
    "    when a box did not take its values. The companion plays no sequences: a scene's\n"
    "    sequence is a red line. The project file keeps its values.\n";

namespace {

using nlohmann::ordered_json;

// A bare file name has an empty parent path, so "show.xml" gives "." (the working folder) and
// "/a/show.xml" gives "/a".
std::filesystem::path FolderOf(const std::string& file) {
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// The project as the editor loads it, for the installations' names; a file that does not
// load ends the command.
struct Project {
  // NullBoxHost is the default; only recall passes the companion host, because only recall sends
  // to boxes.
  explicit Project(const std::string& file, ILuventoBoxHost& host = NullBoxHost()) : document(host) {
    if (FAILED(LoadProjectFile(file, document))) throw SystemFailure("the project file could not be loaded");
  }
  // The installation a member names: its GUID, else its name (which must be unique).
  std::optional<GUID> Installation(const std::string& name) {
    // A GUID is accepted only when the project holds that installation; otherwise the word is
    // matched as a name.
    if (auto gid = GUID::Parse(name); gid && document.GetInstallationMgr().Find(*gid)) return gid;
    std::optional<GUID> found;
    CItLuventoInst it(document.GetInstallationMgr());
    // The whole list is scanned so that a second installation of the same name is refused instead
    // of the first one winning; no match gives nullopt.
    for (CLuventoInstallation* inst = it.Current(); inst; inst = it.Next())
      if (inst->GetName() == name) {
        if (found) throw UsageError("two installations are named \"" + name + "\"; name it by its GUID");
        found = inst->GetGid();
      }
    return found;
  }
  std::string NameOf(const GUID& gid) const {
    const CLuventoInstallation* inst = document.GetInstallationMgr().Find(gid);
    // An unknown GUID gives an empty name, so the JSON still lists the entry.
    return inst ? inst->GetName() : std::string();
  }
  mutable CLuventoEditPrjXMLPlainDocument document;  // its lookups are not marked const
};

CLuventoGroupBook ReadBook(const std::string& file) {
  std::vector<std::string> problems;
  CLuventoGroupsFile groups(FolderOf(file));
  // Problems found while reading are printed as warnings and the book is still returned, so a
  // partly damaged file does not stop the command; Utf8Repair keeps the printed text valid UTF-8.
  CLuventoGroupBook book = groups.Read(filetime::FormatLocal(SystemClock().Now(), "%Y%m%d-%H%M%S"), problems);
  for (const std::string& problem : problems) std::cerr << "kelluvento: " << Utf8Repair(problem) << "\n";
  return book;
}

void WriteBook(const std::string& file, const CLuventoGroupBook& book) {
  CLuventoGroupsFile groups(FolderOf(file));
  // Write reports a failure as a non-empty string, which becomes a SystemFailure (exit status 1)
  // rather than a usage error.
  if (std::string problem = groups.Write(book); !problem.empty())
    throw SystemFailure("cannot write '" + groups.File().string() + "': " + problem);
}

// A refusal of the model is bad input.
void Require(const std::string& problem) {
  if (!problem.empty()) throw UsageError(problem);
}

// Empty pieces are dropped: "a,,b," gives {"a","b"} and "" gives nothing. The loop runs while
// start <= size so that the piece after the last comma is still read.
std::vector<std::string> SplitMembers(const std::string& list) {
  std::vector<std::string> members;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    std::string member = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!member.empty()) members.push_back(member);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return members;
}

std::uint32_t FadeMs(const std::string& seconds) {
  const double value = RequireFiniteNumber("--fade", seconds);
  // Checked before rounding: 1.5 seconds gives 1500 ms, and 0.0004 seconds rounds to 0. A negative
  // value, or more than kMaxFadeMs milliseconds, is refused.
  if (value < 0 || value * 1000 > CLuventoScenes::kMaxFadeMs) throw UsageError("--fade is 0 to 86400 seconds");
  return static_cast<std::uint32_t>(std::lround(value * 1000));
}

CLuventoGroup GroupFromArguments(const CommandLine& cl, Project& project, const CLuventoGroupBook& book) {
  auto name = cl.Value("--name");
  auto members = cl.Value("--members");
  if (!name || !members) throw UsageError("--name and --members are required");
  RequireCleanText("--name", *name);
  RequireCleanText("--members", *members);
  CLuventoGroup group{*name, {}, {}};
  for (const std::string& member : SplitMembers(*members)) {
    // A member that repeats the group's own name counts as a group, so the self-reference is
    // passed to the model instead of being refused here as unknown.
    const bool isGroup = book.Groups().Find(member) != nullptr || CLuventoGroups::SameName(member, *name);
    const std::optional<GUID> installation = project.Installation(member);
    // A word that names both a group and an installation is refused rather than guessed.
    if (isGroup && installation)
      throw UsageError("\"" + member + "\" names a group and an installation; name the installation by its GUID");
    if (installation)
      group.installations.push_back(*installation);
    else if (isGroup)
      group.groups.push_back(member);
    else
      throw UsageError("there is no installation or group \"" + member + "\"");
  }
  return group;
}

ordered_json DescribeGroup(const CLuventoGroup& group, const CLuventoGroupBook& book, const Project& project) {
  ordered_json installations = ordered_json::array();
  for (const GUID& gid : group.installations)
    installations.push_back({{"gid", gid.ToString36()}, {"name", project.NameOf(gid)}});
  ordered_json resolved = ordered_json::array();
  // A group whose installations cannot be resolved shows an empty "resolved" list instead of
  // failing the description.
  const std::vector<GUID> members = book.Groups().ResolveInstallations(group.name).value_or(std::vector<GUID>{});
  for (const GUID& gid : members) resolved.push_back(gid.ToString36());
  return {{"name", group.name},
          {"gid", group.gid.ToString36()},
          {"installations", installations},
          {"groups", group.groups},
          {"resolved", resolved}};
}

int ChangeGroups(const std::string& command, const std::vector<std::string>& args) {
  CommandLine cl(args, {"--name", "--members"}, {});
  const std::vector<std::string>& words = cl.Positional();
  // rename takes FILE NAME NEWNAME and remove takes FILE NAME; add and change take only FILE, with
  // the name and members given as options.
  const std::size_t expected = command == "rename" ? 3 : command == "remove" ? 2 : 1;
  if (words.size() != expected)
    throw UsageError("groups " + command + " takes " +
                     (expected == 3   ? "FILE NAME NEWNAME"
                      : expected == 2 ? "FILE NAME"
                                      : "FILE"));
  const std::string& file = words[0];
  // The lock is taken before the project and book are read and held until return, so the read, the
  // change and the write all happen under it.
  CProjectFileLock lock(file);
  Project project(file);
  CLuventoGroupBook book = ReadBook(file);
  std::string name;
  if (command == "add" || command == "change") {
    CLuventoGroup group = GroupFromArguments(cl, project, book);
    name = group.name;
    // Add takes the group by move, so its name is copied first for the lookup after the change.
    Require(command == "add" ? book.Groups().Add(std::move(group)) : book.Groups().Change(group));
  } else if (command == "rename") {
    RequireCleanText("NEWNAME", words[2]);
    Require(book.RenameGroup(words[1], words[2]));
    name = words[2];
  } else {
    Require(book.Groups().Remove(words[1]));
  }
  WriteBook(file, book);
  // A removed group cannot be described, so only its name is echoed; otherwise the group is looked
  // up again by name to show it as the change left it.
  if (command == "remove")
    PrintJson(std::cout, ordered_json{{"removed", words[1]}});
  else
    PrintJson(std::cout, DescribeGroup(*book.Groups().Find(name), book, project));
  return 0;
}

ordered_json DescribeScene(const CLuventoScene& scene, const Project& project) {
  ordered_json targets = ordered_json::array();
  for (const CLuventoSceneTarget& target : scene.targets) {
    ordered_json values = ordered_json::object();
    // Values are keyed by quantity name, for example "lightness", rather than by type number.
    for (const auto& [type, value] : target.values) values[LuventoQuantityName(type)] = value;
    targets.push_back({{"installation", target.installation.ToString36()},
                       {"installationName", project.NameOf(target.installation)},
                       {"values", values},
                       {"sequence", target.sequence}});
  }
  return {{"name", scene.name}, {"group", scene.group}, {"fadeMs", scene.fadeMs}, {"targets", targets}};
}

int StoreScene(const std::vector<std::string>& args) {
  CommandLine cl(args, {"--name", "--group", "--fade"}, {});
  if (cl.Positional().size() != 1) throw UsageError("scenes store takes FILE");
  const std::string& file = cl.Positional()[0];
  auto name = cl.Value("--name");
  auto group = cl.Value("--group");
  if (!name || !group) throw UsageError("--name and --group are required");
  RequireCleanText("--name", *name);
  std::optional<std::uint32_t> fadeMs;
  // --fade is checked before the lock is taken, so a bad value fails without opening the project.
  if (auto fade = cl.Value("--fade")) fadeMs = FadeMs(*fade);
  CProjectFileLock lock(file);
  Project project(file);
  CLuventoGroupBook book = ReadBook(file);
  const CLuventoGroup* found = book.Groups().Find(*group);
  if (!found) throw UsageError("there is no group \"" + *group + "\"");
  CLuventoScene scene{*name, found->name, 0, {}};
  const CLuventoScene* before = book.Scenes().Find(*name);
  // Without --fade, a scene stored again keeps its earlier fade and a new scene gets 0.
  scene.fadeMs = fadeMs.value_or(before ? before->fadeMs : 0);
  const std::vector<GUID> members = book.Groups().ResolveInstallations(found->name).value_or(std::vector<GUID>{});
  // Only resolved installations that the project still holds become targets; any other GUID is
  // skipped without a message. Each target records what its installation holds at this moment.
  for (const GUID& gid : members)
    if (const CLuventoInstallation* inst = project.document.GetInstallationMgr().Find(gid))
      scene.targets.push_back(CLuventoScenes::TargetShownBy(*inst));
  Require(book.Scenes().Store(std::move(scene)));
  WriteBook(file, book);
  PrintJson(std::cout, DescribeScene(*book.Scenes().Find(*name), project));
  return 0;
}

int SetScene(const std::vector<std::string>& args) {
  CommandLine cl(args, {"--installation", "--sequence", "--fade"}, {});
  const std::vector<std::string>& words = cl.Positional();
  // Words after FILE NAME are Q=V assignments.
  if (words.size() < 2) throw UsageError("scenes set takes FILE NAME");
  const std::string& file = words[0];
  const std::string& name = words[1];
  CProjectFileLock lock(file);
  Project project(file);
  CLuventoGroupBook book = ReadBook(file);
  if (!book.Scenes().Find(name)) throw UsageError("there is no scene \"" + name + "\"");
  std::optional<GUID> installation;
  if (auto which = cl.Value("--installation")) {
    installation = project.Installation(*which);
    if (!installation) throw UsageError("there is no installation \"" + *which + "\"");
  }
  // Values and --sequence change one installation's target, so they need --installation; --fade
  // alone changes only the scene.
  if ((words.size() > 2 || cl.Value("--sequence")) && !installation)
    throw UsageError("values and --sequence need --installation");
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string& assignment = words[i];
    const std::size_t eq = assignment.find('=');
    const std::optional<int> type = LuventoQuantityByName(assignment.substr(0, eq));
    if (eq == std::string::npos || !type)
      throw UsageError("expected Q=V with Q one of red green blue white colortemp acv lightness x y ext, got " +
                       assignment);
    const std::string value = assignment.substr(eq + 1);
    // "Q=" with nothing after the sign takes the value out; anything else must be a finite number.
    Require(value.empty() ? book.Scenes().RemoveValue(name, *installation, *type)
                          : book.Scenes().SetValue(name, *installation, *type, RequireFiniteNumber(assignment, value)));
  }
  if (auto sequence = cl.Value("--sequence")) {
    RequireCleanText("--sequence", *sequence);
    Require(book.Scenes().SetSequence(name, *installation, *sequence));
  }
  // Each Require throws before WriteBook, so one bad assignment leaves the file unchanged even
  // when earlier assignments had already been applied in memory.
  if (auto fade = cl.Value("--fade")) Require(book.Scenes().SetFade(name, FadeMs(*fade)));
  WriteBook(file, book);
  PrintJson(std::cout, DescribeScene(*book.Scenes().Find(name), project));
  return 0;
}

// Reports go nowhere: nobody watches the data points here.
class NoReports final : public ILuventoValueReports {
 public:
  void SendValue(const GUID&, std::int32_t, std::int32_t, const Variant&) override {}
  void NotifyDataPointChanged(const GUID&, const GUID&) override {}
};

// Every box is handed its requests before any answer is waited for; with a fade, each
// glides on the fade engine at the editor's pace.
int RecallScene(const std::string& file, const std::string& name) {
  CProjectFileLock lock(file);
  CCompanionBoxHost host;
  host.ReadEditorSettings();
  // The project is loaded on the companion host, whose settings were read first, so its
  // installations send through that host's transport and report into host.messages.
  Project project(file, host);
  const CLuventoGroupBook book = ReadBook(file);
  const CLuventoScene* scene = book.Scenes().Find(name);
  if (!scene) throw UsageError("there is no scene \"" + name + "\"");

  SystemClock clock;
  NoReports reports;
  CLuventoFadeEngine fades(project.document.GetInstallationMgr(), host, reports, clock);
  int installations = 0;
  int failed = 0;
  std::vector<CLuventoInstallation*> asked;
  auto tell = [&](const std::string& text) { host.AddLuventoMessage(text, colours::kError); };
  for (const CLuventoSceneTarget& target : scene->targets) {
    CLuventoInstallation* inst = project.document.GetInstallationMgr().Find(target.installation);
    // A target whose installation is gone is skipped and not counted.
    if (!inst) continue;
    ++installations;
    if (!target.sequence.empty())
      tell("Scene \"" + scene->name + "\": " + inst->GetName() + " would start \"" + target.sequence +
           "\"; the companion plays no sequences");
    // A target with only a sequence is counted but never connected, so it is not waited on and
    // cannot fail.
    if (target.values.empty()) continue;
    // A box that cannot be connected counts as failed at once and is not added to asked, so it is
    // not counted a second time below.
    if (!inst->Connect()) {
      ++failed;
      tell("Scene \"" + scene->name + "\": " + inst->GetName() + " cannot be connected");
      continue;
    }
    std::vector<CLuventoFadeTarget> glides;
    for (const auto& [type, value] : target.values) glides.push_back({type, value});
    // With no fade, or when FadeTo does not take the glide, the values are set and sent at once.
    if (scene->fadeMs == 0 || !fades.FadeTo(*inst, glides, std::chrono::milliseconds(scene->fadeMs))) {
      std::vector<int> sentGroups;
      // Every value is set before any send, so one request per parameter group goes out carrying
      // that group's values; two quantities in the same group lead to a single SendDataPoint.
      for (const auto& [type, value] : target.values) inst->GetDataPointByType(type)->SetValue(value);
      for (const auto& [type, value] : target.values) {
        const int group = LuventoParameterGroup(type);
        if (std::find(sentGroups.begin(), sentGroups.end(), group) != sentGroups.end()) continue;
        sentGroups.push_back(group);
        inst->SendDataPoint(inst->GetDataPointByType(type)->GetGid());
      }
    }
    asked.push_back(inst);
  }
  // Bounded: the fade's length and every box's time-outs.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(scene->fadeMs) +
      std::chrono::milliseconds(host.settings.connectTimeoutMs + host.settings.requestTimeoutMs + 1000);
  // Busy while any fade is still running or any installation that was asked still has a request
  // outstanding.
  auto busy = [&] {
    if (fades.Count() > 0) return true;
    for (CLuventoInstallation* inst : asked)
      if (!inst->IsIdle()) return true;
    return false;
  };
  // Each round advances the fades, then waits at most 20 ms on the transport, so the fades step
  // about every 20 ms until everything settles or the deadline passes.
  while (busy() && std::chrono::steady_clock::now() < deadline) {
    fades.Run();
    host.GetBoxTransport().WaitUntil(busy, std::chrono::milliseconds(20));
  }
  for (CLuventoInstallation* inst : asked)
    if (inst->LastRequestFailed() || !inst->IsIdle()) ++failed;
  ordered_json out{{"messages", host.messages}, {"installations", installations}, {"failed", failed}};
  PrintJson(std::cout, out);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int RunGroups(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("groups needs add, change, rename, remove or list");
  // rest drops the sub-command word, so rest[0] is FILE.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "list") {
    if (rest.size() != 1) throw UsageError("groups list takes FILE");
    // list only reads, so it takes no lock.
    Project project(rest[0]);
    const CLuventoGroupBook book = ReadBook(rest[0]);
    ordered_json list = ordered_json::array();
    for (const CLuventoGroup& group : book.Groups().All()) list.push_back(DescribeGroup(group, book, project));
    PrintJson(std::cout, list);
    return 0;
  }
  if (args[0] == "add" || args[0] == "change" || args[0] == "rename" || args[0] == "remove")
    return ChangeGroups(args[0], rest);
  throw UsageError("unknown command: groups " + args[0]);
}

int RunScenes(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("scenes needs store, set, rename, remove, list or recall");
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "store") return StoreScene(rest);
  if (args[0] == "set") return SetScene(rest);
  if (args[0] == "list") {
    if (rest.size() != 1) throw UsageError("scenes list takes FILE");
    Project project(rest[0]);
    const CLuventoGroupBook book = ReadBook(rest[0]);
    ordered_json list = ordered_json::array();
    for (const CLuventoScene& scene : book.Scenes().All()) list.push_back(DescribeScene(scene, project));
    PrintJson(std::cout, list);
    return 0;
  }
  if (args[0] == "recall") {
    if (rest.size() != 2) throw UsageError("scenes recall takes FILE NAME");
    return RecallScene(rest[0], rest[1]);
  }
  if (args[0] == "rename" || args[0] == "remove") {
    const std::size_t expected = args[0] == "rename" ? 3 : 2;
    if (rest.size() != expected)
      throw UsageError("scenes " + args[0] + " takes " + (expected == 3 ? "FILE NAME NEWNAME" : "FILE NAME"));
    // Renaming and removing a scene take the lock in the same way as group changes.
    CProjectFileLock lock(rest[0]);
    Project project(rest[0]);
    CLuventoGroupBook book = ReadBook(rest[0]);
    if (args[0] == "rename") {
      RequireCleanText("NEWNAME", rest[2]);
      Require(book.Scenes().Rename(rest[1], rest[2]));
    } else {
      Require(book.Scenes().Remove(rest[1]));
    }
    WriteBook(rest[0], book);
    // After a rename the scene is found under its new name.
    if (args[0] == "rename")
      PrintJson(std::cout, DescribeScene(*book.Scenes().Find(rest[2]), project));
    else
      PrintJson(std::cout, ordered_json{{"removed", rest[1]}});
    return 0;
  }
  throw UsageError("unknown command: scenes " + args[0]);
}
