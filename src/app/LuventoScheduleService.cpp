/*
 * Keeps the open project's schedules loaded, resolved and carried out. Tick follows the document's
 * project: it loads the schedules file once a project model exists, re-resolves names when
 * installations change, writes pending changes after the save delay, and, once connected, turns
 * each command from the engine into writes on the installations. SetEnabled and Replace change the
 * held schedules, reconfigure the engine and start the delay through MarkChanged; SaveIfDue writes
 * when that delay is over, or at once from Stop. The constructor routes the document's
 * person-write watch to the engine, and the destructor clears it again because the callback
 * captures this service.
 */
#include "app/LuventoScheduleService.h"

#include <strings.h>

#include <cmath>
#include <cstdio>

#include "app/LuventoSchedulesFile.h"
#include "model/ModelGenerations.h"
#include "platform/Colour.h"
#include "schedules/LuventoScheduleCheck.h"
#include "schedules/LuventoScheduleText.h"

namespace {

// %g drops trailing zeros and keeps six significant digits, so 2.5 gives "2.5" and 3 gives "3"
// rather than "3.000000".
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

}  // namespace

CLuventoScheduleService::CLuventoScheduleService(CKelLuventoEditorDoc& document, ILuventoMessageOutput& messages,
                                                 const IClock& clock, std::uint32_t saveDelayMs)
    : document_(document), messages_(messages), clock_(clock), saveDelayMs_(saveDelayMs), engine_(clock) {
  document_.SetPersonWriteWatch([this](const GUID& installation) { engine_.ManualWrite(installation); });
}

CLuventoScheduleService::~CLuventoScheduleService() { document_.SetPersonWriteWatch(nullptr); }

// Compares each name, ignoring case, against every installation and collects all that match; a
// GUID already collected is skipped, so names "Hall" and "hall" with one installation "HALL" give
// one GUID. Names that match nothing are appended to unknown, which is not cleared first.
std::vector<GUID> CLuventoScheduleService::Resolve(const std::vector<std::string>& names,
                                                   std::vector<std::string>& unknown) const {
  std::vector<GUID> members;
  CLuventoInstallationMgr& installations = document_.GetInstallations();
  for (const std::string& name : names) {
    // Groups, once the project has them, are resolved to their members here.
    bool found = false;
    for (int i = 0; i < installations.GetCount(); ++i) {
      const CLuventoInstallation& inst = *installations.GetAt(i);
      if (strcasecmp(inst.GetName().c_str(), name.c_str()) != 0) continue;
      found = true;
      if (std::find(members.begin(), members.end(), inst.GetGid()) == members.end()) members.push_back(inst.GetGid());
    }
    if (!found) unknown.push_back(name);
  }
  return members;
}

// The comparison with project_ also catches the first tick, since project_ starts as a default
// GUID. Stop runs while folder_ still names the old project, so a pending change is written there
// and not into the new one.
void CLuventoScheduleService::Tick() {
  const GUID project = document_.GetProjectId();
  if (project != project_) {
    Stop();
    project_ = project;
    folder_.reset();
    if (document_.GetProjectModel()) Load();
  }
  if (!folder_) return;
  // Installations added or deleted in the window: the names resolve anew.
  if (GidGeneration() != gidsResolved_ || document_.GetInstallations().GetCount() != installationsResolved_)
    Configure();
  // This runs before the connection check, so pending changes are still written while the boxes
  // are disconnected.
  SaveIfDue(false);
  // What should hold is sent once the boxes can take it, not to boxes still connecting.
  if (!document_.IsConnected() && !document_.GetInstallations().AreAllConnected()) return;
  // The engine runs when either the document or every installation reports connected; each command
  // it yields is carried out in order.
  for (const CLuventoScheduleCommand& command : engine_.Run()) Act(command);
}

// Replaces the held schedules with what the file gives, an empty set on any problem, and clears
// any pending save because nothing loaded is unsaved yet.
void CLuventoScheduleService::Load() {
  folder_ = document_.GetProjectModel()->GetFolder();
  CLuventoSchedulesFile::Content content =
      CLuventoSchedulesFile(*folder_).Read(filetime::FormatLocal(clock_.Now(), "%Y%m%d-%H%M%S"));
  if (!content.problem.empty()) messages_.AddSystemMessage("Schedules: " + content.problem, colours::kError);
  schedules_ = std::move(content.schedules);
  mayWrite_ = content.mayWrite;
  saveDueAt_ = 0;
  Configure();
}

// Records the generation and count that the names were resolved against, so Tick reconfigures only
// when either changes; each problem the engine reports becomes a red system line.
void CLuventoScheduleService::Configure() {
  gidsResolved_ = GidGeneration();
  installationsResolved_ = document_.GetInstallations().GetCount();
  for (const std::string& problem : engine_.Configure(schedules_, *this))
    messages_.AddSystemMessage("Schedules: " + problem, colours::kError);
}

void CLuventoScheduleService::Stop() {
  if (folder_) SaveIfDue(true);
}

// Returns empty on success. Asking for the state the schedule already has changes nothing: there
// is no message, no reconfiguration and no save.
std::string CLuventoScheduleService::SetEnabled(const std::string& name, bool enabled) {
  CLuventoSchedule* schedule = schedules_.Find(name);
  if (!schedule) return "there is no schedule \"" + name + "\"";
  if (schedule->enabled == enabled) return {};
  schedule->enabled = enabled;
  messages_.AddLuventoMessage("Schedule \"" + schedule->name + "\" switched " + (enabled ? "on" : "off"),
                              colours::kNormal);
  Configure();
  MarkChanged();
  return {};
}

std::string CLuventoScheduleService::Replace(CLuventoSchedules schedules) {
  // A refused set leaves the held schedules and the engine exactly as they were.
  if (std::string problem = schedule_check::Schedules(schedules); !problem.empty()) return problem;
  schedules_ = std::move(schedules);
  Configure();
  MarkChanged();
  return {};
}

void CLuventoScheduleService::MarkChanged() {
  // Only the first change sets the deadline, and later ones do not move it: with a 2000 ms delay,
  // changes at 0 s and 1.5 s are both written at 2 s. The delay is converted into steady-clock
  // units.
  if (saveDueAt_ == 0) saveDueAt_ = clock_.Steady() + std::uint64_t{saveDelayMs_} * filetime::kPerMillisecond;
}

// With now set, the deadline is ignored. While the file may not be written, the pending save is
// dropped after the report, so each later change reports again; a failed write is retried one
// delay later, and only a successful write clears it.
void CLuventoScheduleService::SaveIfDue(bool now) {
  if (saveDueAt_ == 0 || !folder_ || (!now && clock_.Steady() < saveDueAt_)) return;
  const CLuventoSchedulesFile file(*folder_);
  if (!mayWrite_) {
    // The damaged file is still where it was: it is not replaced by what is held here.
    messages_.AddSystemMessage(
        "Schedules: " + file.File().string() + " is damaged and could not be moved aside; the changes are not saved",
        colours::kError);
    saveDueAt_ = 0;
    return;
  }
  if (std::string problem = file.Write(schedules_); !problem.empty()) {
    messages_.AddSystemMessage(
        "Schedules: " + file.File().string() + " could not be written (" + problem + "); tried again shortly",
        colours::kError);
    saveDueAt_ = clock_.Steady() + std::uint64_t{saveDelayMs_} * filetime::kPerMillisecond;
    return;
  }
  saveDueAt_ = 0;
}

// Builds one line from the values text, any sequence part, the fade and the installation count;
// for example, a sequence start "Dawn" with no values and no fade on 3 installations gives:
// Schedule "S": sequence "Dawn" on 3 installations.
std::string CLuventoScheduleService::Describe(const CLuventoScheduleCommand& command) const {
  std::string what = schedule_text::DescribeValues(command.values);
  auto add = [&](const std::string& part) { what += (what.empty() ? "" : ", ") + part; };
  if (command.startSequence) add("sequence \"" + *command.startSequence + "\"");
  if (command.stopSequence) add("sequence stopped");
  if (command.fadeSeconds && *command.fadeSeconds > 0) what += " over " + Seconds(*command.fadeSeconds) + " s";
  const std::size_t n = command.installations.size();
  what += " on " + std::to_string(n) + (n == 1 ? " installation" : " installations");
  if (command.catchUp) what += " (what holds now, caught up)";
  return "Schedule \"" + command.schedules + "\": " + what;
}

// Writes one line per command and then tries each installation; an installation that no longer
// exists is skipped without a line.
void CLuventoScheduleService::Act(const CLuventoScheduleCommand& command) {
  messages_.AddLuventoMessage(Describe(command), colours::kNormal);
  for (const GUID& gid : command.installations) {
    CLuventoInstallation* installation = document_.GetInstallations().Find(gid);
    if (!installation) continue;  // deleted since the schedules were configured
    if (!ActOn(*installation, command))
      messages_.AddLuventoMessage("Schedule \"" + command.schedules + "\": " + installation->GetName() +
                                      " did not take it" + (installation->IsConnected() ? "" : " (not connected)"),
                                  colours::kError);
  }
}

bool CLuventoScheduleService::ActOn(CLuventoInstallation& installation, const CLuventoScheduleCommand& command) {
  bool taken = true;
  // When both a start and a stop are present, the start wins: the name is stored and the switch is
  // written as 1.
  if (command.stopSequence || command.startSequence) {
    // A new sequence or a stop first, so that values set with it are not the old
    // sequence's next step's to overwrite.
    CLuventoDataPoint* start = installation.GetDataPointByType(LuventoTypeStartSequence);
    CLuventoDataPoint* name = installation.GetDataPointByType(LuventoTypeSequenceName);
    // Without both data points, nothing is written, not even the values.
    if (!start || !name) return false;
    if (command.startSequence) {
      if (!document_.MayStoreText(*name, *command.startSequence)) return false;
      name->SetStringValue(*command.startSequence);
      document_.NotifyDataPointChanged(installation.GetGid(), name->GetGid());
    }
    taken = document_.WriteScheduledValue(start->GetGid(), command.startSequence ? 1 : 0) && taken;
  }
  if (command.values.empty()) return taken;
  const double fade = command.fadeSeconds.value_or(0);
  // A positive fade, for example 2.5 s, becomes 2500 ms for the fade player; when the player
  // accepts, the values are not written directly, and when it declines they fall through to direct
  // writes.
  if (fade > 0) {
    std::vector<CLuventoFadeTarget> targets;
    for (const auto& [type, value] : command.values) targets.push_back({type, value});
    const auto duration = std::chrono::milliseconds(std::llround(fade * 1000));
    if (document_.Fades().FadeTo(installation, targets, duration)) return taken;
  }
  for (const auto& [type, value] : command.values) {
    const CLuventoDataPoint* point = installation.GetDataPointByType(type);
    // Because taken comes last in the expression, later values are still written after an earlier
    // one failed; a missing data point makes the whole command count as not taken.
    taken = point && document_.WriteScheduledValue(point->GetGid(), value) && taken;
  }
  return taken;
}
