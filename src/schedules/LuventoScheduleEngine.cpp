/*
 * Decides which values and sequences the schedules send to which installations, and when to look
 * again. Configure resolves the zone, the sun times and each schedule's members, keeps the
 * progress and holds of schedules whose definition is unchanged, and plans a wake time. Run does
 * nothing until that time passes or a schedule waits to run for the first time. Run then collects
 * the runs inside the catch-up window, lets the latest run win per installation and quantity, and
 * merges identical commands. Runs per local day are cached in days_. ManualWrite records a
 * person's hold, which keeps a schedule off an installation until the hold ends.
 */
#include "schedules/LuventoScheduleEngine.h"

#include <algorithm>

#include "model/LuventoDataPoint.h"

namespace {

// The quantities a slot sets: the data point types of its values, and the sequence.
constexpr int kSequenceKey = LuventoTypeStartSequence;
// How far a run may lie from the day it belongs to: a sun event's half day around the
// day's noon, an offset of four hours and a zone far from its meridian.
constexpr date::days kRunReach{1};
// A year and a little: no later beginning means none will come.
constexpr date::days kLookAhead{400};

// Lists the quantities an action writes, which decides which actions compete: a Values action
// gives each of its data point types, a sequence start or stop gives the sequence key, and Off
// gives both lightness and the sequence key.
std::vector<int> KeysOf(const CLuventoSlotAction& action) {
  switch (action.kind) {
    case CLuventoSlotAction::Kind::Values: {
      std::vector<int> keys;
      for (const auto& [type, value] : action.values) keys.push_back(type);
      return keys;
    }
    case CLuventoSlotAction::Kind::StartSequence:
    case CLuventoSlotAction::Kind::StopSequence:
      return {kSequenceKey};
    case CLuventoSlotAction::Kind::Off:
      return {LuventoTypeLightness, kSequenceKey};
  }
  return {};
}

// Orders runs by instant, then by schedule index, then by slot index, so of two runs at the same
// instant the one from the later schedule or slot wins.
bool Later(const auto& a, const auto& b) {
  if (a.at != b.at) return a.at > b.at;
  return a.schedule != b.schedule ? a.schedule > b.schedule : a.slot > b.slot;
}

// The name is left out because callers compare names separately; any other change makes the
// schedule start afresh.
bool SameDefinition(const CLuventoSchedule& a, const CLuventoSchedule& b) {
  return a.enabled == b.enabled && a.installations == b.installations && a.overrideMinutes == b.overrideMinutes &&
         a.slotList == b.slotList;
}

// One text for everything that makes two commands the same but their installations.
std::string CommandKey(const CLuventoScheduleCommand& c) {
  // Commands with equal keys are merged, so every field except installations must be in the key;
  // values (3, 50) give "3=50.000000;" through to_string.
  std::string key = c.schedules + '\n';
  for (const auto& [type, value] : c.values) key += std::to_string(type) + '=' + std::to_string(value) + ';';
  key += '\n' + (c.startSequence ? "+" + *c.startSequence : std::string()) + (c.stopSequence ? "-" : "") + '\n' +
         (c.fadeSeconds ? std::to_string(*c.fadeSeconds) : std::string()) + (c.catchUp ? "c" : "");
  return key;
}

}  // namespace

ScheduleInstant CLuventoScheduleEngine::ToInstant(FileTime at) {
  return ScheduleInstant(std::chrono::seconds(filetime::ToUnixSeconds(at)));
}

std::vector<std::string> CLuventoScheduleEngine::Configure(const CLuventoSchedules& schedules,
                                                           const ILuventoScheduleTargets& targets) {
  std::vector<std::string> problems;
  const CLuventoScheduleSettings& settings = schedules.settings;
  std::string zoneProblem;
  std::optional<CLuventoScheduleZone> zone = settings.zone.empty()
                                                 ? CLuventoScheduleZone::Machine(zoneProblem)
                                                 : CLuventoScheduleZone::Locate(settings.zone, zoneProblem);
  // When neither the named zone nor the machine's zone can be found, UTC is used and the reason is
  // reported with that note appended.
  if (!zone) {
    zoneProblem += "; schedules use UTC";
    zone = CLuventoScheduleZone::Locate("UTC", zoneProblem);
  }
  if (!zoneProblem.empty()) problems.push_back(zoneProblem);
  std::optional<CLuventoSunTimes> sun;
  if (settings.latitude && settings.longitude) sun.emplace(*settings.latitude, *settings.longitude);
  calendar_.emplace(*zone, sun, settings.latitude.value_or(0));
  window_ = settings.catchUpWindow;
  // Cached runs were computed for the old settings and slots, so they are all dropped.
  days_.clear();

  // A schedule that stays as it was keeps what it has done; the others start afresh.
  std::vector<Bound> previous = std::move(schedules_);
  schedules_.clear();
  driving_.clear();
  for (const CLuventoSchedule& schedule : schedules.schedules) {
    Bound bound{schedule, {}, std::nullopt, std::nullopt};
    for (const Bound& old : previous)
      if (old.schedule.name == schedule.name && SameDefinition(old.schedule, schedule)) bound.doneUntil = old.doneUntil;
    std::vector<std::string> unknown;
    bound.members = targets.Resolve(schedule.installations, unknown);
    for (const std::string& name : unknown)
      problems.push_back("schedule \"" + schedule.name + "\" names \"" + name + "\", which is no installation");
    const std::size_t index = schedules_.size();
    if (schedule.enabled)
      for (const GUID& member : bound.members) driving_[member].push_back(index);
    schedules_.push_back(std::move(bound));
  }
  // A person's hold stays against the schedule of the same name.
  std::map<std::pair<GUID, std::size_t>, Hold> holds;
  // Holds are keyed by schedule index, which may change. Each hold moves to the new index of the
  // schedule with the same name, and is dropped when that name is gone.
  for (const auto& [key, until] : holds_)
    for (std::size_t i = 0; i < schedules_.size(); ++i)
      if (key.second < previous.size() && previous[key.second].schedule.name == schedules_[i].schedule.name)
        holds[{key.first, i}] = until;
  holds_ = std::move(holds);
  nextWake_ = std::nullopt;
  fresh_ = 0;
  for (Bound& bound : schedules_) {
    // A kept schedule resumes from its next run after doneUntil; a schedule without doneUntil is
    // counted in fresh_, which makes the next Run handle it at once.
    if (bound.schedule.enabled && bound.doneUntil) bound.next = NextRunOf(&bound - schedules_.data(), *bound.doneUntil);
    if (bound.schedule.enabled && !bound.doneUntil) ++fresh_;
  }
  PlanWake(ToInstant(clock_->Now()));
  return problems;
}

const std::vector<CLuventoSlotRun>& CLuventoScheduleEngine::RunsOn(std::size_t schedule, date::local_days day) const {
  // The runs of each local day are computed once per schedule and kept, even though this method is
  // const.
  std::vector<std::vector<CLuventoSlotRun>>& known = days_[day];
  // A day seen for the first time has no lists yet and gets one per schedule.
  if (known.size() != schedules_.size()) known.resize(schedules_.size());
  std::vector<CLuventoSlotRun>& runs = known[schedule];
  // An empty list means the runs are not computed yet; for a schedule without slots the list stays
  // empty and is recomputed at no cost.
  if (runs.empty())
    for (const CLuventoScheduleSlot& slot : schedules_[schedule].schedule.slotList)
      runs.push_back(calendar_->RunOn(slot, day));
  return runs;
}

std::vector<CLuventoScheduleEngine::Beginning> CLuventoScheduleEngine::RunsBetween(std::size_t schedule,
                                                                                   ScheduleInstant from,
                                                                                   ScheduleInstant to) const {
  std::vector<Beginning> runs;
  const CLuventoScheduleZone& zone = calendar_->Zone();
  // A run may fall on an instant of the neighbouring local day, so one extra day is scanned at
  // each end: from Monday 23:00 to Tuesday 01:00 the scan covers Sunday to Wednesday.
  for (date::local_days day = zone.LocalDay(from) - kRunReach; day <= zone.LocalDay(to) + kRunReach;
       day += date::days(1)) {
    const std::vector<CLuventoSlotRun>& dayRuns = RunsOn(schedule, day);
    for (std::size_t slot = 0; slot < dayRuns.size(); ++slot) {
      const CLuventoSlotRun& run = dayRuns[slot];
      if (run.at && *run.at >= from && *run.at <= to) runs.push_back({*run.at, schedule, slot});
    }
  }
  return runs;
}

std::optional<ScheduleInstant> CLuventoScheduleEngine::NextRunOf(std::size_t schedule, ScheduleInstant after) const {
  const CLuventoScheduleZone& zone = calendar_->Zone();
  const CLuventoSchedule& s = schedules_[schedule].schedule;
  std::optional<ScheduleInstant> first;
  std::optional<date::local_days> firstDay;
  const date::local_days start = zone.LocalDay(after) - kRunReach;
  // The days near `after` through the day memory; looking further ahead must not fill it.
  const date::local_days remembered = start + date::days(3);
  std::vector<CLuventoSlotRun> far;
  for (date::local_days day = start; day <= start + kLookAhead; day += date::days(1)) {
    // A later day's run may come before an earlier day's (an offset over midnight), but
    // never one two days later.
    if (firstDay && day > *firstDay + kRunReach) break;
    const std::vector<CLuventoSlotRun>* runs = &far;
    if (day <= remembered) {
      runs = &RunsOn(schedule, day);
    } else {
      far.clear();
      for (const CLuventoScheduleSlot& slot : s.slotList) far.push_back(calendar_->RunOn(slot, day));
    }
    for (const CLuventoSlotRun& run : *runs)
      if (run.at && *run.at > after && (!first || *run.at < *first)) {
        first = run.at;
        if (!firstDay) firstDay = day;
      }
  }
  return first;
}

std::optional<ScheduleInstant> CLuventoScheduleEngine::NextRun(const std::string& schedule,
                                                               ScheduleInstant after) const {
  for (std::size_t i = 0; i < schedules_.size(); ++i)
    if (schedules_[i].schedule.name == schedule) return NextRunOf(i, after);
  return std::nullopt;
}

bool CLuventoScheduleEngine::HeldBack(const GUID& installation, std::size_t schedule, ScheduleInstant now) const {
  const auto hold = holds_.find({installation, schedule});
  // A hold applies only while now is before its end, so at the end instant the schedule takes over
  // again.
  return hold != holds_.end() && now < hold->second.until;
}

std::vector<CLuventoScheduleCommand> CLuventoScheduleEngine::Run() {
  if (!calendar_) return {};
  const ScheduleInstant now = ToInstant(clock_->Now());
  // Nothing to do unless a schedule waits for its first run or the planned wake time has come.
  if (fresh_ == 0 && (!nextWake_ || now < *nextWake_)) return {};

  // Which schedules have runs to do, and where a person's hold has run out.
  std::unordered_set<GUID> affected;
  std::vector<bool> due(schedules_.size(), false);
  for (std::size_t i = 0; i < schedules_.size(); ++i) {
    const Bound& bound = schedules_[i];
    if (!bound.schedule.enabled) continue;
    // A schedule is due when it has never run or its next run has come; all its members are then
    // reconsidered.
    if (bound.doneUntil && (!bound.next || *bound.next > now)) continue;
    due[i] = true;
    affected.insert(bound.members.begin(), bound.members.end());
  }
  std::set<std::pair<GUID, std::size_t>> released;
  for (auto hold = holds_.begin(); hold != holds_.end();) {
    if (hold->second.until > now) {
      ++hold;
      continue;
    }
    const Bound& bound = schedules_[hold->first.second];
    // Expired holds are erased. Only a hold for a set number of minutes that ended after the
    // schedule's last handled instant releases the installation, and the schedule's current runs
    // are then sent to it again. A hold that lasts until the next beginning needs no release,
    // because that beginning is itself a fresh run.
    if (hold->second.forMinutes && (!bound.doneUntil || hold->second.until > *bound.doneUntil)) {
      released.insert(hold->first);
      affected.insert(hold->first.first);
    }
    hold = holds_.erase(hold);
  }

  // Per installation and quantity the run that holds; it is sent when it is new to its
  // schedule (or the schedule's hold on it just ended), within the catch-up window.
  const ScheduleInstant windowStart = now - window_;
  std::unordered_map<std::size_t, std::vector<Beginning>> windowRuns;
  std::map<std::string, CLuventoScheduleCommand> commands;
  for (const GUID& installation : affected) {
    const auto driven = driving_.find(installation);
    if (driven == driving_.end()) continue;
    std::map<int, Beginning> holders;
    for (std::size_t s : driven->second) {
      auto runs = windowRuns.find(s);
      // Each schedule's runs in the window are computed once per Run and shared by all its
      // installations.
      if (runs == windowRuns.end()) runs = windowRuns.emplace(s, RunsBetween(s, windowStart, now)).first;
      for (const Beginning& run : runs->second)
        for (int key : KeysOf(schedules_[s].schedule.slotList[run.slot].action)) {
          const auto held = holders.find(key);
          // For each quantity, the latest run across all schedules driving this installation
          // holds, even when that run is not fresh; the run is then sent only if it is fresh or
          // released.
          if (held == holders.end() || Later(run, held->second)) holders.insert_or_assign(key, run);
        }
    }
    CLuventoScheduleCommand command;
    std::vector<std::string> names;
    ScheduleInstant latest{};
    for (const auto& [key, run] : holders) {
      const Bound& bound = schedules_[run.schedule];
      // A run is fresh when its schedule is due and the run comes after what the schedule already
      // handled, or when the schedule never ran.
      const bool fresh = due[run.schedule] && (!bound.doneUntil || run.at > *bound.doneUntil);
      if (!(fresh || released.count({installation, run.schedule})) || HeldBack(installation, run.schedule, now))
        continue;
      const CLuventoSlotAction& action = bound.schedule.slotList[run.slot].action;
      // The sequence key carries a start for StartSequence and a stop otherwise, as for
      // StopSequence and Off.
      if (key == kSequenceKey) {
        if (action.kind == CLuventoSlotAction::Kind::StartSequence)
          command.startSequence = action.sequence;
        else
          command.stopSequence = true;
      } else {
        for (const auto& [type, value] : action.values)
          if (type == key) command.values.emplace_back(type, value);
        if (action.kind == CLuventoSlotAction::Kind::Off) command.values.emplace_back(LuventoTypeLightness, 0.0);
      }
      // The fade of the latest contributing run applies to the whole command.
      if (run.at >= latest) {
        latest = run.at;
        command.fadeSeconds = action.fadeSeconds;
      }
      // A command is marked catch-up when any part of it comes from a schedule's first handling or
      // from a run older than kLongestWait before now.
      command.catchUp = command.catchUp || !bound.doneUntil || run.at < now - kLongestWait;
      if (std::find(names.begin(), names.end(), bound.schedule.name) == names.end())
        names.push_back(bound.schedule.name);
    }
    if (names.empty()) continue;
    for (const std::string& name : names) command.schedules += (command.schedules.empty() ? "" : ", ") + name;
    CLuventoScheduleCommand& grouped = commands.try_emplace(CommandKey(command), command).first->second;
    grouped.installations.push_back(installation);
  }

  for (std::size_t i = 0; i < schedules_.size(); ++i) {
    Bound& bound = schedules_[i];
    if (!bound.schedule.enabled || !due[i]) continue;
    if (!bound.doneUntil) --fresh_;
    // doneUntil never moves back: if the clock went back, the later value stays, and the next run
    // is searched for after it.
    bound.doneUntil = std::max(bound.doneUntil.value_or(now), now);
    bound.next = NextRunOf(i, *bound.doneUntil);
  }
  PlanWake(now);
  ForgetOldDays(now);

  std::vector<CLuventoScheduleCommand> result;
  for (auto& [key, command] : commands) {
    // Commands come out in key order with their installations sorted, so equal inputs give equal
    // output.
    std::sort(command.installations.begin(), command.installations.end());
    result.push_back(std::move(command));
  }
  return result;
}

void CLuventoScheduleEngine::PlanWake(ScheduleInstant now) {
  nextWake_ = std::nullopt;
  auto consider = [&](ScheduleInstant at) {
    if (!nextWake_ || at < *nextWake_) nextWake_ = at;
  };
  for (const Bound& bound : schedules_) {
    if (!bound.schedule.enabled) continue;
    // A schedule that has never run wants a wake now; the others wake at their next run.
    if (!bound.doneUntil)
      consider(now);
    else if (bound.next)
      consider(*bound.next);
  }
  // A hold for some minutes ends apart from any beginning: the schedule then takes over.
  for (const auto& [key, hold] : holds_) consider(hold.until);
}

void CLuventoScheduleEngine::ForgetOldDays(ScheduleInstant now) {
  // Days before the window start, less one day of reach, can no longer be asked for and are
  // dropped from the ordered cache.
  const date::local_days keep = calendar_->Zone().LocalDay(now - window_) - kRunReach;
  days_.erase(days_.begin(), days_.lower_bound(keep));
}

std::chrono::milliseconds CLuventoScheduleEngine::WaitTime() const {
  if (!nextWake_) return kLongestWait;
  const auto now = std::chrono::milliseconds(
      static_cast<long long>((clock_->Now() - filetime::kUnixEpoch) / filetime::kPerMillisecond));
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextWake_->time_since_epoch()) - now;
  // Waits until the next wake, but no less than 0 once that time has passed and no more than
  // kLongestWait.
  return std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(kLongestWait));
}

void CLuventoScheduleEngine::ManualWrite(const GUID& installation) {
  const auto driven = driving_.find(installation);
  if (driven == driving_.end()) return;
  const ScheduleInstant now = ToInstant(clock_->Now());
  for (std::size_t s : driven->second) {
    const CLuventoSchedule& schedule = schedules_[s].schedule;
    // The hold lasts the schedule's override minutes from now, or otherwise until its next run: 30
    // minutes written at 10:00 hold until 10:30.
    const std::optional<ScheduleInstant> until =
        schedule.overrideMinutes ? std::optional(now + std::chrono::minutes(*schedule.overrideMinutes))
                                 : NextRunOf(s, now);
    // A schedule with no beginning ahead has nothing to take back.
    if (until) holds_[{installation, s}] = Hold{*until, schedule.overrideMinutes.has_value()};
  }
  // The wake is replanned so that the end of a timed hold wakes the engine.
  PlanWake(now);
}

std::optional<ScheduleInstant> CLuventoScheduleEngine::ManualUntil(const GUID& installation) const {
  const ScheduleInstant now = ToInstant(clock_->Now());
  std::optional<ScheduleInstant> until;
  for (const auto& [key, hold] : holds_)
    if (key.first == installation && hold.until > now && (!until || hold.until < *until)) until = hold.until;
  return until;
}

std::vector<std::string> CLuventoScheduleEngine::DrivenBy(const GUID& installation) const {
  std::vector<std::string> names;
  if (const auto driven = driving_.find(installation); driven != driving_.end())
    for (std::size_t s : driven->second) names.push_back(schedules_[s].schedule.name);
  return names;
}
