/*
 * Maintains the schedules file kept in the project file's folder and computes its coming runs. The
 * changing verbs (add, remove, enable, disable, location) check their arguments first, then take
 * CProjectFileLock, read the whole file, change it in memory and write it back. A request refused
 * before the write leaves the file as it was. List and next read without the lock. Add also loads
 * the project file through LoadProjectFile to check installation names, and next builds a calendar
 * from the stored zone and location to ask schedule_outlook for runs.
 */
#include "SchedulesCommand.h"

#include <strings.h>

#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CommandLine.h"
#include "JsonOutput.h"
#include "ProjectCommand.h"
#include "ProjectFileLock.h"
#include "app/LuventoSchedulesFile.h"
#include "model/ItLuventoInst.h"
#include "platform/Clock.h"
#include "platform/FileTime.h"
#include "platform/RegistryHive.h"
#include "schedules/LuventoScheduleCheck.h"
#include "schedules/LuventoScheduleEngine.h"
#include "schedules/LuventoScheduleJson.h"
#include "schedules/LuventoScheduleOutlook.h"
#include "schedules/LuventoScheduleText.h"
#include "sequences/SequenceDirectory.h"

const char* const kSchedulesUsage =
    "kelluvento schedules add FILE --name NAME --installations NAME[,NAME...]\n"
    "      --days every|workdays|weekend|mon,tue,... --at HH:MM[:SS]|sunrise|sunset|dawn|dusk[+-HH:MM]\n"
    "      [--earliest HH:MM] [--latest HH:MM] (--set QUANTITY=VALUE[,...] | --sequence NAME | --stop | --off)\n"
    "      [--fade SECONDS] [--from DATE --to DATE] [--except DATE[,DATE...]] [--override-minutes N]\n"
    "    Adds a schedule to the project's schedules file beside the project file FILE, under\n"
    "    the editor's project lock; a further add with the same name adds a slot (and any new\n"
    "    installations). Quantities: lightness, red, green, blue, white, temperature, acv, x,\n"
    "    y. Sun times take an offset of up to 4 hours; --earliest/--latest bound them and\n"
    "    stand in on a day without the event. DATE is YYYY-MM-DD, or MM-DD for every year.\n"
    "  kelluvento schedules list FILE\n"
    "    Prints the location, the catch-up window and every schedule with its slots.\n"
    "  kelluvento schedules remove|enable|disable FILE --name NAME\n"
    "  kelluvento schedules location FILE --latitude D --longitude D [--zone IANA]\n"
    "      [--catch-up-minutes N]\n"
    "    The project's location (degrees, north and east positive) and time zone (default:\n"
    "    the machine's); how far back a start still sends what holds (default 720).\n"
    "  kelluvento schedules next FILE [--count N] [--name NAME] [--from YYYY-MM-DDTHH:MM]\n"
    "    The coming runs (default 10) with their computed local times; a day a slot is\n"
    "    skipped, or runs on a bound, says why.\n";

namespace {

using nlohmann::ordered_json;

// A bare file name has an empty parent, which maps to ".", the current folder.
std::filesystem::path FolderOf(const std::string& projectFile) {
  std::filesystem::path folder = std::filesystem::path(projectFile).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Local time as year, month and day digits, a dash, then hour, minute and second digits;
// ReadSchedules hands it to Read.
std::string NowText() { return filetime::FormatLocal(SystemClock::Instance().Now(), "%Y%m%d-%H%M%S"); }

// The file's schedules; a damaged file is moved aside as the editor does, and refused.
CLuventoSchedules ReadSchedules(const std::string& projectFile) {
  // Any problem text from Read ends the command with SystemFailure; an empty problem means
  // content.schedules holds the file's schedules.
  CLuventoSchedulesFile::Content content = CLuventoSchedulesFile(FolderOf(projectFile)).Read(NowText());
  if (!content.problem.empty()) throw SystemFailure(content.problem);
  return std::move(content.schedules);
}

void WriteSchedules(const std::string& projectFile, const CLuventoSchedules& schedules) {
  // Write reports failure as a non-empty text rather than a code, and that text is appended to the
  // error.
  if (std::string problem = CLuventoSchedulesFile(FolderOf(projectFile)).Write(schedules); !problem.empty())
    throw SystemFailure("cannot write the schedules beside '" + projectFile + "': " + problem);
}

// problem is bound by reference, so the error shows the text the parser wrote while producing
// value. For example, a bad --days gives "--days: " followed by ParseDays's reason.
template <typename T>
T Parsed(std::optional<T> value, const std::string& option, const std::string& problem) {
  if (!value) throw UsageError(option + ": " + problem);
  return *value;
}

// Empty items are dropped: "a,,b," yields a and b, and an empty text yields no items.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) items.push_back(item);
  return items;
}

// The installations of the project file, by name.
std::vector<std::string> InstallationNames(const std::string& projectFile) {
  CLuventoEditPrjXMLPlainDocument document;
  // LoadProjectFile has already written its reason to standard error before this throws. Names are
  // collected in the installation manager's index order.
  if (FAILED(LoadProjectFile(projectFile, document))) throw SystemFailure("the project file cannot be read");
  std::vector<std::string> names;
  CLuventoInstallationMgr& installations = document.GetInstallationMgr();
  for (int i = 0; i < installations.GetCount(); ++i) names.push_back(installations.GetAt(i)->GetName());
  return names;
}

// Whether a sequence of that name can be started, in the editor's sequence directory.
bool SequenceExists(const std::string& name) {
  RegistryValue app;
  std::string appPath;
  // The editor's application folder comes from the machine store; when it is missing or not text,
  // an empty path goes to MakeSequenceDirectory.
  if (RegistryHive::LocalMachine().QueryValue("Software\\Morvanti\\KelC\\Paths", "App", app) == ERROR_SUCCESS &&
      app.type == RegistryValue::Type::Text)
    appPath = app.text;
  return ResolveSequenceFile(MakeSequenceDirectory(appPath), name).has_value();
}

// A missing or empty --name is refused, and a given one must pass RequireCleanText.
std::string RequireName(const CommandLine& cl) {
  const std::optional<std::string> name = cl.Value("--name");
  if (!name || name->empty()) throw UsageError("--name is required");
  RequireCleanText("--name", *name);
  return *name;
}

// All parsing and the slot check happen before the lock, so bad input fails without touching the
// project folder. After that the lock is held across reading installation names, reading the
// schedules, changing them and writing them.
int Add(const std::string& file, const CommandLine& cl) {
  const std::string name = RequireName(cl);
  std::string problem;
  CLuventoScheduleSlot slot;
  const auto days = cl.Value("--days"), at = cl.Value("--at");
  if (!days || !at) throw UsageError("schedules add needs --days and --at");
  slot.days = Parsed(schedule_text::ParseDays(*days, problem), "--days", problem);
  slot.time = Parsed(schedule_text::ParseAt(*at, problem), "--at", problem);
  if (auto t = cl.Value("--earliest"))
    slot.time.earliest = Parsed(schedule_text::ParseClockTime(*t, problem), "--earliest", problem);
  if (auto t = cl.Value("--latest"))
    slot.time.latest = Parsed(schedule_text::ParseClockTime(*t, problem), "--latest", problem);
  if (auto d = cl.Value("--from")) slot.from = Parsed(schedule_text::ParseDate(*d, problem), "--from", problem);
  if (auto d = cl.Value("--to")) slot.to = Parsed(schedule_text::ParseDate(*d, problem), "--to", problem);
  // Each date of --except is parsed separately, and the first bad one ends the command; empty
  // items from stray commas are ignored.
  if (auto list = cl.Value("--except"))
    for (const std::string& d : SplitList(*list))
      slot.exceptions.push_back(Parsed(schedule_text::ParseDate(d, problem), "--except", problem));
  // Counting presence gives 0 when no action is given and 2 or more when several are, and both are
  // refused; --stop with --off counts 2.
  const int actions = (cl.Value("--set") ? 1 : 0) + (cl.Value("--sequence") ? 1 : 0) + (cl.Has("--stop") ? 1 : 0) +
                      (cl.Has("--off") ? 1 : 0);
  if (actions != 1) throw UsageError("give exactly one of --set, --sequence, --stop and --off");
  // With --set only the values are filled and the kind keeps the slot's default. With --sequence
  // the name is stored as typed, and schedule_check::Slot receives SequenceExists to test names
  // against the editor's sequence directory.
  if (auto values = cl.Value("--set")) {
    slot.action.values = Parsed(schedule_text::ParseValues(*values, problem), "--set", problem);
  } else if (auto sequence = cl.Value("--sequence")) {
    slot.action.kind = CLuventoSlotAction::Kind::StartSequence;
    slot.action.sequence = *sequence;
  } else {
    slot.action.kind = cl.Has("--stop") ? CLuventoSlotAction::Kind::StopSequence : CLuventoSlotAction::Kind::Off;
  }
  if (auto fade = cl.Value("--fade")) slot.action.fadeSeconds = RequireFiniteNumber("--fade", *fade);
  if (std::string fault = schedule_check::Slot(slot, SequenceExists); !fault.empty()) throw UsageError(fault);

  CProjectFileLock lock(file);
  // Names are read under the lock, so they match the project file that is current while the
  // schedules are written.
  const std::vector<std::string> known = InstallationNames(file);
  CLuventoSchedules schedules = ReadSchedules(file);
  CLuventoSchedule* schedule = schedules.Find(name);
  // An existing schedule takes a further slot. A new one is appended and needs --installations.
  // The pointer stays valid because schedules.schedules is not grown again before the write.
  if (!schedule) {
    if (!cl.Value("--installations")) throw UsageError("a new schedule needs --installations");
    schedules.schedules.push_back(CLuventoSchedule{name, true, {}, std::nullopt, {}});
    schedule = &schedules.schedules.back();
  }
  // Names are compared without regard to case: "hall" matches "Hall" in the project and is not
  // added twice to the schedule, but is stored as typed.
  for (const std::string& installation : SplitList(cl.Value("--installations").value_or(""))) {
    // Groups, once the project has them, are names a schedule may drive too.
    const auto same = [&](const std::string& n) { return strcasecmp(n.c_str(), installation.c_str()) == 0; };
    if (std::none_of(known.begin(), known.end(), same))
      throw UsageError("the project has no installation \"" + installation + "\"");
    if (std::none_of(schedule->installations.begin(), schedule->installations.end(), same))
      schedule->installations.push_back(installation);
  }
  if (auto minutes = cl.Value("--override-minutes")) {
    const double n = RequireFiniteNumber("--override-minutes", *minutes);
    // The bounds check and the comparison with the truncated value together accept only whole
    // numbers: 30 passes, while 30.5 and 0 are refused.
    if (n < 1 || n > schedule_check::kLongestOverrideMinutes || n != static_cast<std::uint32_t>(n))
      throw UsageError("--override-minutes is a whole number from 1 to 10080");
    schedule->overrideMinutes = static_cast<std::uint32_t>(n);
  }
  // The whole set is checked after the slot is appended, so a fault found here throws before
  // WriteSchedules and the file keeps its old content.
  schedule->slotList.push_back(slot);
  if (std::string fault = schedule_check::Schedules(schedules); !fault.empty()) throw UsageError(fault);
  WriteSchedules(file, schedules);
  PrintJson(std::cout,
            ordered_json{{"schedule", schedule->name}, {"slots", schedule->slotList.size()}, {"file", file}});
  return 0;
}

// Shared by remove, enable and disable; RunSchedules passes only those three verbs.
int Change(const std::string& verb, const std::string& file, const CommandLine& cl) {
  const std::string name = RequireName(cl);
  CProjectFileLock lock(file);
  CLuventoSchedules schedules = ReadSchedules(file);
  CLuventoSchedule* schedule = schedules.Find(name);
  if (!schedule) throw UsageError("there is no schedule \"" + name + "\"");
  // The stored name is copied before any erase, which would invalidate the pointer; the JSON
  // reports this copy.
  const std::string found = schedule->name;
  if (verb == "remove")
    schedules.schedules.erase(schedules.schedules.begin() + (schedule - schedules.schedules.data()));
  else
    schedule->enabled = verb == "enable";
  WriteSchedules(file, schedules);
  // Remove prints removed:true, enable prints enabled:true and disable prints enabled:false.
  PrintJson(std::cout,
            ordered_json{{"schedule", found},
                         {verb == "remove" ? "removed" : "enabled", verb == "remove" ? true : verb == "enable"}});
  return 0;
}

int Location(const std::string& file, const CommandLine& cl) {
  const auto latitude = cl.Value("--latitude"), longitude = cl.Value("--longitude");
  if (!latitude || !longitude) throw UsageError("schedules location needs --latitude and --longitude");
  const double lat = RequireFiniteNumber("--latitude", *latitude), lon = RequireFiniteNumber("--longitude", *longitude);
  const std::string zone = cl.Value("--zone").value_or("");
  // Latitude, longitude and zone are all checked before the lock; the zone passed is empty when
  // --zone is absent.
  if (std::string fault = schedule_check::Location(lat, lon, zone); !fault.empty()) throw UsageError(fault);
  CProjectFileLock lock(file);
  CLuventoSchedules schedules = ReadSchedules(file);
  schedules.settings.latitude = lat;
  schedules.settings.longitude = lon;
  // The stored zone changes only when --zone is given, so an explicit empty zone clears it, and
  // next then uses the machine's zone.
  if (cl.Value("--zone")) schedules.settings.zone = zone;
  if (auto minutes = cl.Value("--catch-up-minutes")) {
    const double n = RequireFiniteNumber("--catch-up-minutes", *minutes);
    // Fractions are accepted and truncated toward zero, so 2.5 gives 2 minutes; 0 is allowed.
    if (n < 0 || n > schedule_check::kLongestCatchUpWindow.count())
      throw UsageError("--catch-up-minutes is from 0 to 10080");
    schedules.settings.catchUpWindow = std::chrono::minutes(static_cast<long long>(n));
  }
  WriteSchedules(file, schedules);
  // Prints only the location member of the full JSON form, as it was written.
  PrintJson(std::cout, schedule_json::ToJson(schedules)["location"]);
  return 0;
}

// Reads without the lock and changes nothing.
int Next(const std::string& file, const CommandLine& cl) {
  std::size_t count = 10;
  if (auto n = cl.Value("--count")) {
    const double c = RequireFiniteNumber("--count", *n);
    // Only whole counts from 1 to 1000 pass; 10 is used when --count is absent.
    if (c < 1 || c > 1000 || c != static_cast<std::size_t>(c))
      throw UsageError("--count is a whole number from 1 to 1000");
    count = static_cast<std::size_t>(c);
  }
  const CLuventoSchedules schedules = ReadSchedules(file);
  std::string problem;
  // An empty stored zone means the machine's zone. A zone that cannot be found ends the command
  // with the locator's problem text.
  std::optional<CLuventoScheduleZone> zone = schedules.settings.zone.empty()
                                                 ? CLuventoScheduleZone::Machine(problem)
                                                 : CLuventoScheduleZone::Locate(schedules.settings.zone, problem);
  if (!zone) throw SystemFailure(problem);
  // Sun times exist only when both coordinates are stored; the calendar gets latitude 0 when none
  // is.
  std::optional<CLuventoSunTimes> sun;
  if (schedules.settings.latitude && schedules.settings.longitude)
    sun.emplace(*schedules.settings.latitude, *schedules.settings.longitude);
  const CLuventoSlotCalendar calendar(*zone, sun, schedules.settings.latitude.value_or(0));
  ScheduleInstant from = CLuventoScheduleEngine::ToInstant(SystemClock::Instance().Now());
  // --from is read as a local time in the project's zone, not the machine's, and seconds are not
  // read. A text get_time cannot read, or a date that is not a real day, is refused.
  if (auto text = cl.Value("--from")) {
    std::tm tm{};
    std::istringstream in(*text);
    in >> std::get_time(&tm, "%Y-%m-%dT%H:%M");
    const date::year_month_day day{date::year{tm.tm_year + 1900}, date::month{static_cast<unsigned>(tm.tm_mon + 1)},
                                   date::day{static_cast<unsigned>(tm.tm_mday)}};
    if (in.fail() || !day.ok()) throw UsageError("--from: \"" + *text + "\" is no time of the form YYYY-MM-DDTHH:MM");
    // Resolve maps the local day and time of day to an instant in that zone, which is where the
    // outlook starts.
    from = zone->Resolve(date::local_days{day}, std::chrono::hours(tm.tm_hour) + std::chrono::minutes(tm.tm_min));
  }
  const std::string only = cl.Value("--name").value_or("");
  // A --name that names no schedule is refused rather than giving an empty list; an empty --name
  // means all schedules.
  if (!only.empty() && !schedules.Find(only)) throw UsageError("there is no schedule \"" + only + "\"");
  ordered_json runs = ordered_json::array();
  for (const CLuventoScheduleOutlookEntry& e : schedule_outlook::Upcoming(schedules, calendar, from, count, only)) {
    // slot is printed 1-based, so a schedule's first slot is 1. at is null when the entry has no
    // time, and note is added only when the outlook gave one.
    ordered_json run{{"schedule", e.schedule}, {"slot", e.slot + 1}, {"day", date::format("%F", e.day)}};
    run["at"] = e.at ? ordered_json(zone->Format(*e.at)) : ordered_json(nullptr);
    if (!e.note.empty()) run["note"] = e.note;
    runs.push_back(std::move(run));
  }
  // The zone's name shows which zone the printed times were computed in.
  PrintJson(std::cout, ordered_json{{"zone", zone->Name()}, {"runs", runs}});
  return 0;
}

}  // namespace

int RunSchedules(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("schedules needs add, list, remove, enable, disable, location or next");
  const std::string verb = args[0];
  // Every verb accepts one shared option set, so an option meant for another verb is parsed and
  // ignored.
  CommandLine cl({args.begin() + 1, args.end()},
                 {"--name", "--installations", "--days", "--at", "--earliest", "--latest", "--set", "--sequence",
                  "--fade", "--from", "--to", "--except", "--override-minutes", "--latitude", "--longitude", "--zone",
                  "--catch-up-minutes", "--count"},
                 {"--off", "--stop"});
  // Every verb takes exactly one positional FILE, the project file whose folder holds the
  // schedules.
  if (cl.Positional().size() != 1) throw UsageError("schedules " + verb + " takes exactly one FILE");
  const std::string& file = cl.Positional().front();
  if (verb == "add") return Add(file, cl);
  if (verb == "list") {
    // List prints the whole schedules file as JSON without taking the lock.
    PrintJson(std::cout, schedule_json::ToJson(ReadSchedules(file)));
    return 0;
  }
  if (verb == "remove" || verb == "enable" || verb == "disable") return Change(verb, file, cl);
  if (verb == "location") return Location(file, cl);
  if (verb == "next") return Next(file, cl);
  throw UsageError("unknown command: schedules " + verb);
}
