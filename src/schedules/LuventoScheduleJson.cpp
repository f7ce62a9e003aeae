/*
 * Converts schedules to and from JSON using the text forms of schedule_text for days, times, dates
 * and values. Every reading helper throws a Fault whose reason starts with where the problem lies
 * ("schedule \"Hall\", slot 2: ..."), and FromJson catches it at one point. Only then does it hand
 * out a problem text and no schedules, so a fault anywhere rejects the whole file. After parsing,
 * schedule_check::Schedules judges the result as a whole. Writing leaves out every optional member
 * that is absent, which reading treats the same as omitted.
 */
#include "schedules/LuventoScheduleJson.h"

#include "schedules/LuventoScheduleCheck.h"
#include "schedules/LuventoScheduleText.h"

using nlohmann::json;

namespace schedule_json {
namespace {

// A fault in the file: its text says where.
struct Fault {
  std::string reason;
};

// A member set to null counts as absent, so "earliest": null reads like no "earliest" at all, and
// a required member that is null is reported as missing.
const json* Member(const json& object, const char* name) {
  const auto found = object.find(name);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::string Text(const json& object, const char* name, const std::string& where) {
  const json* value = Member(object, name);
  if (!value || !value->is_string()) throw Fault{where + ": \"" + name + "\" is missing or not a text"};
  return value->get<std::string>();
}

std::optional<std::string> OptionalText(const json& object, const char* name, const std::string& where) {
  if (!Member(object, name)) return std::nullopt;
  return Text(object, name, where);
}

std::optional<double> OptionalNumber(const json& object, const char* name, const std::string& where) {
  const json* value = Member(object, name);
  if (!value) return std::nullopt;
  if (!value->is_number()) throw Fault{where + ": \"" + name + "\" is not a number"};
  return value->get<double>();
}

// Turns a parser's empty result into a Fault carrying the text that parser left in `problem`, so
// the parse calls stay one expression each.
template <typename T>
T Checked(std::optional<T> value, const std::string& problem, const std::string& where) {
  if (!value) throw Fault{where + ": " + problem};
  return *value;
}

CLuventoScheduleSlot SlotFromJson(const json& j, const std::string& where) {
  if (!j.is_object()) throw Fault{where + " is not an object"};
  CLuventoScheduleSlot slot;
  std::string problem;
  // `problem` is reused across all parses; it is only read when a parse has just failed.
  slot.days = Checked(schedule_text::ParseDays(Text(j, "days", where), problem), problem, where);
  slot.time = Checked(schedule_text::ParseAt(Text(j, "at", where), problem), problem, where);
  if (auto text = OptionalText(j, "earliest", where))
    slot.time.earliest = Checked(schedule_text::ParseClockTime(*text, problem), problem, where);
  if (auto text = OptionalText(j, "latest", where))
    slot.time.latest = Checked(schedule_text::ParseClockTime(*text, problem), problem, where);
  if (auto text = OptionalText(j, "from", where))
    slot.from = Checked(schedule_text::ParseDate(*text, problem), problem, where);
  if (auto text = OptionalText(j, "to", where))
    slot.to = Checked(schedule_text::ParseDate(*text, problem), problem, where);
  if (const json* except = Member(j, "except")) {
    if (!except->is_array()) throw Fault{where + ": \"except\" is not a list of dates"};
    for (const json& date : *except) {
      if (!date.is_string()) throw Fault{where + ": \"except\" holds something that is not a date"};
      slot.exceptions.push_back(Checked(schedule_text::ParseDate(date.get<std::string>(), problem), problem, where));
    }
  }
  CLuventoSlotAction& action = slot.action;
  // Counts which action members are present, not their values. "stop": false still counts and
  // selects StopSequence. Giving both "set" and "off" makes kinds 2 and is refused.
  const int kinds = (Member(j, "set") ? 1 : 0) + (Member(j, "sequence") ? 1 : 0) + (Member(j, "stop") ? 1 : 0) +
                    (Member(j, "off") ? 1 : 0);
  if (kinds != 1) throw Fault{where + ": give exactly one of \"set\", \"sequence\", \"stop\" and \"off\""};
  // OptionalText throws if "set" or "sequence" exists but is not a text, rather than falling
  // through to the next kind.
  if (auto values = OptionalText(j, "set", where)) {
    action.kind = CLuventoSlotAction::Kind::Values;
    action.values = Checked(schedule_text::ParseValues(*values, problem), problem, where);
  } else if (auto sequence = OptionalText(j, "sequence", where)) {
    action.kind = CLuventoSlotAction::Kind::StartSequence;
    action.sequence = *sequence;
  } else {
    action.kind = Member(j, "stop") ? CLuventoSlotAction::Kind::StopSequence : CLuventoSlotAction::Kind::Off;
  }
  action.fadeSeconds = OptionalNumber(j, "fade", where);
  return slot;
}

}  // namespace

// Writes members in the forms SlotFromJson reads back, omitting optional ones that are unset.
json SlotToJson(const CLuventoScheduleSlot& slot) {
  json j = json::object();
  j["days"] = schedule_text::FormatDays(slot.days);
  j["at"] = schedule_text::FormatAt(slot.time);
  if (slot.time.earliest) j["earliest"] = schedule_text::FormatClockTime(*slot.time.earliest);
  if (slot.time.latest) j["latest"] = schedule_text::FormatClockTime(*slot.time.latest);
  if (slot.from) j["from"] = schedule_text::FormatDate(*slot.from);
  if (slot.to) j["to"] = schedule_text::FormatDate(*slot.to);
  if (!slot.exceptions.empty()) {
    json& except = j["except"] = json::array();
    for (const CLuventoScheduleDate& date : slot.exceptions) except.push_back(schedule_text::FormatDate(date));
  }
  // Exactly one action member is written, matching the exactly-one rule that reading enforces.
  // Both "stop" and "off" are written as true since only their presence is read.
  switch (slot.action.kind) {
    case CLuventoSlotAction::Kind::Values:
      j["set"] = schedule_text::FormatValues(slot.action.values);
      break;
    case CLuventoSlotAction::Kind::StartSequence:
      j["sequence"] = slot.action.sequence;
      break;
    case CLuventoSlotAction::Kind::StopSequence:
      j["stop"] = true;
      break;
    case CLuventoSlotAction::Kind::Off:
      j["off"] = true;
      break;
  }
  if (slot.action.fadeSeconds) j["fade"] = *slot.action.fadeSeconds;
  return j;
}

json ToJson(const CLuventoSchedules& schedules) {
  json j = json::object();
  const CLuventoScheduleSettings& settings = schedules.settings;
  json& location = j["location"] = json::object();
  if (settings.latitude) location["latitude"] = *settings.latitude;
  if (settings.longitude) location["longitude"] = *settings.longitude;
  // An empty zone is left out; reading a file without "zone" gives back the empty string.
  if (!settings.zone.empty()) location["zone"] = settings.zone;
  j["CatchUpWindow"] = settings.catchUpWindow.count();
  json& list = j["schedules"] = json::array();
  for (const CLuventoSchedule& schedule : schedules.schedules) {
    json s = json::object();
    s["name"] = schedule.name;
    s["enabled"] = schedule.enabled;
    s["installations"] = schedule.installations;
    if (schedule.overrideMinutes) s["OverrideMinutes"] = *schedule.overrideMinutes;
    json& slots = s["slots"] = json::array();
    for (const CLuventoScheduleSlot& slot : schedule.slotList) slots.push_back(SlotToJson(slot));
    list.push_back(std::move(s));
  }
  return j;
}

// `problem` is only written when the result is none.
std::optional<CLuventoSchedules> FromJson(const json& j, std::string& problem) {
  try {
    if (!j.is_object()) throw Fault{"the schedules file holds no object"};
    CLuventoSchedules schedules;
    CLuventoScheduleSettings& settings = schedules.settings;
    if (const json* location = Member(j, "location")) {
      if (!location->is_object()) throw Fault{"\"location\" is not an object"};
      settings.latitude = OptionalNumber(*location, "latitude", "location");
      settings.longitude = OptionalNumber(*location, "longitude", "location");
      settings.zone = OptionalText(*location, "zone", "location").value_or("");
    }
    // A fractional number is truncated toward zero, so 2.7 becomes a window of 2 minutes.
    if (auto minutes = OptionalNumber(j, "CatchUpWindow", "the settings"))
      settings.catchUpWindow = std::chrono::minutes(static_cast<long long>(*minutes));
    if (const json* list = Member(j, "schedules")) {
      if (!list->is_array()) throw Fault{"\"schedules\" is not a list"};
      for (const json& s : *list) {
        // Before the name is read, faults name the schedule by its 1-based position, e.g. the
        // third entry is "schedule 3". After that they use the name.
        const std::string where = "schedule " + std::to_string(schedules.schedules.size() + 1);
        if (!s.is_object()) throw Fault{where + " is not an object"};
        CLuventoSchedule schedule;
        schedule.name = Text(s, "name", where);
        const std::string named = "schedule \"" + schedule.name + "\"";
        // "enabled" is optional; without it the schedule keeps the default from CLuventoSchedule.
        if (const json* enabled = Member(s, "enabled")) {
          if (!enabled->is_boolean()) throw Fault{named + ": \"enabled\" is not true or false"};
          schedule.enabled = enabled->get<bool>();
        }
        if (const json* names = Member(s, "installations")) {
          if (!names->is_array()) throw Fault{named + ": \"installations\" is not a list of names"};
          for (const json& name : *names) {
            if (!name.is_string()) throw Fault{named + ": \"installations\" holds something that is not a name"};
            schedule.installations.push_back(name.get<std::string>());
          }
        }
        // Values below 1 are refused before the cast, so 0.5 is rejected while 1.5 passes and is
        // truncated to 1 minute.
        if (auto minutes = OptionalNumber(s, "OverrideMinutes", named)) {
          if (*minutes < 1 || *minutes > schedule_check::kLongestOverrideMinutes)
            throw Fault{named + ": the override minutes are outside 1 to 10080"};
          schedule.overrideMinutes = static_cast<std::uint32_t>(*minutes);
        }
        if (const json* slots = Member(s, "slots")) {
          if (!slots->is_array()) throw Fault{named + ": \"slots\" is not a list"};
          // Each slot's label counts slots already taken, so the first slot is "slot 1". A bad
          // slot stops reading at that slot.
          for (const json& slot : *slots)
            schedule.slotList.push_back(
                SlotFromJson(slot, named + ", slot " + std::to_string(schedule.slotList.size() + 1)));
        }
        schedules.schedules.push_back(std::move(schedule));
      }
    }
    // Cross-cutting rules that single members cannot show are checked here on the finished
    // schedules. Any text they return rejects the file like a parse fault.
    if (std::string fault = schedule_check::Schedules(schedules); !fault.empty()) throw Fault{fault};
    return schedules;
  } catch (const Fault& fault) {
    problem = fault.reason;
    return std::nullopt;
  }
}

}  // namespace schedule_json
