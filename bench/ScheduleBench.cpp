// Schedules: what a slot's beginning costs the loop, and how late it comes.
//
// 1. Fast clock: 10,000 installations, each driven by a schedule of its own with five
//    slots (00:00, 07:00, 12:00, 19:00 and civil dusk at 52.5 N), through a simulated day
//    on the hand-driven clock. Every slot boundary (midnight's rollover among them) is
//    timed, and the loop asks once a minute between them, as a loop that scanned would;
//    those asks must do no work. Goal: each boundary below 100 ms of the loop.
// 2. Real clock: 1,000 installations with five slots each spread over 60 seconds, driven by
//    a loop that sleeps in poll() for the engine's wait, as the service's loop does. The
//    lateness of each slot's command (from its instant to the command leaving the engine)
//    beside an idle loop's wake-up lateness for the same waits. Goal: p99 at most 100 ms.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "model/LuventoDataPoint.h"
#include "platform/Clock.h"
#include "schedules/LuventoScheduleEngine.h"
#include "schedules/LuventoScheduleText.h"

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

class NumberedTargets : public ILuventoScheduleTargets {
 public:
  std::vector<GUID> Resolve(const std::vector<std::string>& names, std::vector<std::string>&) const override {
    std::vector<GUID> members;
    for (const std::string& name : names) {
      GUID g{};
      g.Data1 = static_cast<std::uint32_t>(std::stoul(name) + 1);
      members.push_back(g);
    }
    return members;
  }
};

CLuventoScheduleSlot Slot(const std::string& at, double lightness) {
  std::string problem;
  CLuventoScheduleSlot slot;
  slot.time = *schedule_text::ParseAt(at, problem);
  slot.action.values = {{LuventoTypeLightness, lightness}};
  return slot;
}

double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

FileTime ToFileTime(ScheduleInstant at) { return filetime::FromUnixSeconds(at.time_since_epoch().count()); }

void FastDay() {
  constexpr int kInstallations = 10000;
  CLuventoSchedules schedules;
  schedules.settings.zone = "Europe/Berlin";
  schedules.settings.latitude = 52.5;
  schedules.settings.longitude = 13.4;
  schedules.settings.catchUpWindow = 0min;
  for (int i = 0; i < kInstallations; ++i) {
    CLuventoSchedule s;
    s.name = "S" + std::to_string(i);
    s.installations = {std::to_string(i)};
    s.slotList = {Slot("00:00", 5), Slot("07:00", 80), Slot("12:00", 60), Slot("19:00", 30), Slot("dusk", 40)};
    schedules.schedules.push_back(std::move(s));
  }
  std::string problem;
  const CLuventoScheduleZone zone = *CLuventoScheduleZone::Locate("Europe/Berlin", problem);
  const date::local_days day = date::local_days(date::year(2026) / 1 / 5);
  ManualClock clock(ToFileTime(zone.DayStart(day) - 1min));
  CLuventoScheduleEngine engine(clock);
  const auto configureStart = Steady::now();
  engine.Configure(schedules, NumberedTargets());
  engine.Run();
  const double configureMs = Ms(Steady::now() - configureStart);

  const ScheduleInstant end = zone.DayStart(day + date::days(1)) + 1min;
  std::vector<double> boundaryMs, idleNs;
  std::size_t commands = 0, idleWork = 0;
  ScheduleInstant now = CLuventoScheduleEngine::ToInstant(clock.Now());
  while (now < end) {
    const auto next = engine.NextBeginning();
    if (!next) break;
    // Once a minute until the next beginning: the asks of a loop that does not know better.
    for (ScheduleInstant ask = now + 1min; ask < *next && ask < end; ask += 1min) {
      clock.Set(ToFileTime(ask));
      const auto t = Steady::now();
      idleWork += engine.Run().size();
      idleNs.push_back(Ms(Steady::now() - t) * 1e6);
    }
    if (*next >= end) break;
    clock.Set(ToFileTime(*next));
    const auto t = Steady::now();
    const auto done = engine.Run();
    boundaryMs.push_back(Ms(Steady::now() - t));
    for (const auto& c : done) commands += c.installations.size();
    now = *next;
  }
  double worst = 0;
  for (double ms : boundaryMs) worst = std::max(worst, ms);
  std::printf(
      "fast day: %d installations x 5 slots; configure %.1f ms; %zu boundaries, worst %.1f ms, median %.1f ms; "
      "%zu installation commands\n",
      kInstallations, configureMs, boundaryMs.size(), worst, bench_figures::Percentile(boundaryMs, 0.5), commands);
  std::printf("fast day: %zu asks between boundaries did %zu commands, p99 %.0f ns each\n", idleNs.size(), idleWork,
              bench_figures::Percentile(idleNs, 0.99));
  std::printf("fast day: goal each boundary < 100 ms: %s\n", worst < 100 && idleWork == 0 ? "met" : "MISSED");
}

void RealClock() {
  constexpr int kInstallations = 1000;
  const SystemClock& clock = SystemClock::Instance();
  const ScheduleInstant start = CLuventoScheduleEngine::ToInstant(clock.Now()) + 3s;
  std::string problem;
  const CLuventoScheduleZone utc = *CLuventoScheduleZone::Locate("UTC", problem);
  CLuventoSchedules schedules;
  schedules.settings.zone = "UTC";
  schedules.settings.catchUpWindow = 0min;
  for (int i = 0; i < kInstallations; ++i) {
    CLuventoSchedule s;
    s.name = "S" + std::to_string(i);
    s.installations = {std::to_string(i)};
    for (int k = 0; k < 5; ++k) {
      // Five slots each, 12 s apart, the installations' slots a few seconds apart.
      const ScheduleInstant at = start + std::chrono::seconds(k * 12 + i % 12);
      s.slotList.push_back(Slot(schedule_text::FormatClockTime(utc.LocalTimeOfDay(at)), 10 + k));
    }
    schedules.schedules.push_back(std::move(s));
  }
  CLuventoScheduleEngine engine(clock);
  engine.Configure(schedules, NumberedTargets());
  engine.Run();
  const auto stop = std::chrono::system_clock::now() + 64s;
  std::vector<double> lateness, idle;
  while (std::chrono::system_clock::now() < stop) {
    const std::chrono::milliseconds wait = engine.WaitTime();
    const auto before = Steady::now();
    poll(nullptr, 0, static_cast<int>(wait.count()));
    idle.push_back(std::max(0.0, Ms(Steady::now() - before) - static_cast<double>(wait.count())));
    const auto next = engine.NextBeginning();
    const auto commands = engine.Run();
    if (commands.empty() || !next) continue;
    const double late = Ms(std::chrono::system_clock::now() - std::chrono::system_clock::time_point(*next));
    for (const auto& c : commands)
      for (std::size_t n = 0; n < c.installations.size(); ++n) lateness.push_back(late);
  }
  std::printf(
      "real clock: %zu slot commands for %d installations over 60 s; lateness p50 %.1f ms, p99 %.1f ms; "
      "idle loop wake-up lateness p50 %.1f ms, p99 %.1f ms\n",
      lateness.size(), kInstallations, bench_figures::Percentile(lateness, 0.5),
      bench_figures::Percentile(lateness, 0.99), bench_figures::Percentile(idle, 0.5),
      bench_figures::Percentile(idle, 0.99));
  std::printf("real clock: goal p99 <= 100 ms: %s\n",
              bench_figures::Percentile(lateness, 0.99) <= 100 ? "met" : "MISSED");
}

}  // namespace

int main() {
  FastDay();
  if (!std::getenv("SKIP_REAL")) RealClock();
  return 0;
}
