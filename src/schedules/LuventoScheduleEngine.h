#pragma once
// The schedules of the open project at work. The engine answers "which slot holds now"
// for every installation and quantity (the latest slot that has begun, over all schedules
// that drive the installation) and acts where that answer changes; it wakes only at the
// next slot's beginning (or a person's hold running out), never to scan.
//
// Nothing runs twice: each schedule remembers up to when it has done its work, so a clock
// set back (by hand or NTP) repeats nothing, and the repeated hour of the night the clocks
// go back holds each clock time once (the zone resolves it to its first pass). After a
// start, or a clock set forward, what holds now is sent if its slot began within the
// catch-up window; older slots are not replayed, and an installation gets one command
// however many of its slots it missed.
//
// A person's write to an installation holds against each schedule that drives it until
// that schedule's next slot begins, or for the schedule's override minutes; then what the
// schedule says holds again.
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Clock.h"
#include "platform/Guid.h"
#include "schedules/LuventoSchedule.h"
#include "schedules/LuventoSlotCalendar.h"

// Where a schedule's names become installations (and, once groups exist, a group's name
// its members).
class ILuventoScheduleTargets {
 public:
  virtual ~ILuventoScheduleTargets() = default;
  // The installations named; the names that name none go to `unknown`.
  virtual std::vector<GUID> Resolve(const std::vector<std::string>& names, std::vector<std::string>& unknown) const = 0;
};

// What the schedules ask of some installations at once.
struct CLuventoScheduleCommand {
  std::string schedules;                       // the schedule's name (names, should several meet)
  std::vector<std::pair<int, double>> values;  // LuventoType and value; "off" is lightness 0
  std::optional<std::string> startSequence;
  bool stopSequence = false;
  std::optional<double> fadeSeconds;
  bool catchUp = false;  // what held already, sent after a start or a clock set forward
  std::vector<GUID> installations;
};

class CLuventoScheduleEngine {
 public:
  // The longest the loop waits before asking again, so that a clock set forward is
  // noticed within it (an ask between beginnings costs a comparison).
  static constexpr std::chrono::seconds kLongestWait{10};

  explicit CLuventoScheduleEngine(const IClock& clock) : clock_(&clock) {}

  // Takes the schedules; unknown names and a zone the system does not know are returned
  // as reasons (the zone then is UTC). A schedule that is new, changed or switched on
  // counts as just started: what it says holds is sent within the catch-up window.
  std::vector<std::string> Configure(const CLuventoSchedules& schedules, const ILuventoScheduleTargets& targets);

  // What is to be done at the wall clock's time.
  std::vector<CLuventoScheduleCommand> Run();
  // How long the loop may wait before calling Run (steady time), at most kLongestWait.
  std::chrono::milliseconds WaitTime() const;
  // The wall-clock instant of the next beginning; none when nothing is due any more.
  std::optional<ScheduleInstant> NextBeginning() const { return nextWake_; }

  // A person wrote to the installation: each schedule that drives it holds back.
  void ManualWrite(const GUID& installation);
  // Until when a person's write holds the installation (the earliest schedule's); none
  // when no hold is on.
  std::optional<ScheduleInstant> ManualUntil(const GUID& installation) const;
  // The schedules that drive the installation, by name.
  std::vector<std::string> DrivenBy(const GUID& installation) const;
  bool Drives(const GUID& installation) const { return driving_.count(installation) != 0; }

  const CLuventoSlotCalendar& Calendar() const { return *calendar_; }
  // The first beginning of a schedule's slots after `after`.
  std::optional<ScheduleInstant> NextRun(const std::string& schedule, ScheduleInstant after) const;

  static ScheduleInstant ToInstant(FileTime at);

 private:
  struct Bound {
    CLuventoSchedule schedule;
    std::vector<GUID> members;
    std::optional<ScheduleInstant> doneUntil;  // none: just started, catches up
    std::optional<ScheduleInstant> next;       // its first beginning after doneUntil
  };
  struct Beginning {
    ScheduleInstant at;
    std::size_t schedule;
    std::size_t slot;
  };

  std::vector<Beginning> RunsBetween(std::size_t schedule, ScheduleInstant from, ScheduleInstant to) const;
  std::optional<ScheduleInstant> NextRunOf(std::size_t schedule, ScheduleInstant after) const;
  // The runs of a schedule's slots on a day, computed once while the day is near.
  const std::vector<CLuventoSlotRun>& RunsOn(std::size_t schedule, date::local_days day) const;
  bool HeldBack(const GUID& installation, std::size_t schedule, ScheduleInstant now) const;
  void PlanWake(ScheduleInstant now);
  void ForgetOldDays(ScheduleInstant now);

  const IClock* clock_;
  std::optional<CLuventoSlotCalendar> calendar_;
  std::chrono::seconds window_ = CLuventoScheduleSettings::kDefaultCatchUpWindow;
  std::vector<Bound> schedules_;
  std::unordered_map<GUID, std::vector<std::size_t>> driving_;
  struct Hold {
    ScheduleInstant until;
    // A hold for some minutes gives back what the schedule says when it ends; one until
    // the next slot gives way to that slot alone.
    bool forMinutes;
  };
  std::map<std::pair<GUID, std::size_t>, Hold> holds_;  // a person's writes
  std::optional<ScheduleInstant> nextWake_;
  // Computed runs by local day, so that a day's sun is worked out once; days behind the
  // catch-up window are forgotten.
  // By day, by schedule, by slot; a schedule's entry is empty until computed (a schedule
  // without slots is computed again each time, which costs nothing).
  mutable std::map<date::local_days, std::vector<std::vector<CLuventoSlotRun>>> days_;
  std::size_t fresh_ = 0;  // enabled schedules that have not yet caught up
};
