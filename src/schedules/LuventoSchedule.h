#pragma once
// A schedule of the project: a name, on or off, the installations it drives and its
// slots. A slot says on which days, at what time (a clock time or a sun event with an
// offset, optionally held within earliest/latest bounds), optionally within which dates
// and except on which ones, and what it does: set values, start or stop a sequence, or
// switch off, optionally fading.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "schedules/LuventoSunTimes.h"

// A calendar date; year 0 means every year.
struct CLuventoScheduleDate {
  int year = 0;
  unsigned month = 1;
  unsigned day = 1;
  bool operator==(const CLuventoScheduleDate&) const = default;
};

struct CLuventoSlotTime {
  std::optional<SunEvent> sun;  // none: a clock time
  // A clock time: seconds since the local midnight (0 to 86399). A sun event: the offset
  // to it, -4 h to +4 h.
  std::chrono::seconds seconds{0};
  std::optional<std::chrono::seconds> earliest;  // local clock times of the day
  std::optional<std::chrono::seconds> latest;
  bool operator==(const CLuventoSlotTime&) const = default;
};

struct CLuventoSlotAction {
  enum class Kind { Values, StartSequence, StopSequence, Off };
  Kind kind = Kind::Values;
  std::vector<std::pair<int, double>> values;  // LuventoType and value, for Values
  std::string sequence;                        // for StartSequence
  std::optional<double> fadeSeconds;
  bool operator==(const CLuventoSlotAction&) const = default;
};

struct CLuventoScheduleSlot {
  std::uint8_t days = 0x7F;  // bit 0 Sunday .. bit 6 Saturday
  CLuventoSlotTime time;
  std::optional<CLuventoScheduleDate> from;  // both or neither; yearly when their year is 0
  std::optional<CLuventoScheduleDate> to;
  std::vector<CLuventoScheduleDate> exceptions;
  CLuventoSlotAction action;
  bool operator==(const CLuventoScheduleSlot&) const = default;
};

struct CLuventoSchedule {
  std::string name;
  bool enabled = true;
  // Installation names. Groups, once they exist, are named here too and resolved to
  // their members where the names are resolved (CLuventoScheduleTargets).
  std::vector<std::string> installations;
  // A person's write holds for this long; none: until the schedule's next slot begins.
  std::optional<std::uint32_t> overrideMinutes;
  std::vector<CLuventoScheduleSlot> slotList;
};

// Where and when the schedules are computed, and how far back a start catches up.
struct CLuventoScheduleSettings {
  static constexpr std::chrono::minutes kDefaultCatchUpWindow{12 * 60};

  std::optional<double> latitude;  // both or neither
  std::optional<double> longitude;
  std::string zone;  // IANA name; empty: the machine's
  std::chrono::minutes catchUpWindow = kDefaultCatchUpWindow;
};

struct CLuventoSchedules {
  CLuventoScheduleSettings settings;
  std::vector<CLuventoSchedule> schedules;

  CLuventoSchedule* Find(const std::string& name);
  const CLuventoSchedule* Find(const std::string& name) const;
};
