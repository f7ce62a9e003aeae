// A group of 100 installations on 100 loopback boxes, acted on through the groups:
//  1. an instant change: the time from the command to the last box's request, against
//     100 bare GETs handed to one libcurl multi handle at once (the floor of "all at
//     once"). Goal: the last box within 150 ms of the first (p95); the command-to-last
//     time bounds that spread from above.
//  2. a 5 s fade: when each box's last request completed. Goal: all within one
//     "FadeRate" period (100 ms at the default 10 a second) of each other.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "DocRig.h"
#include "LoopbackBoxServer.h"
#include "app/LuventoGroupService.h"

namespace {

using testing_support::DocRig;
using testing_support::LoopbackBoxServer;
using Clock = std::chrono::steady_clock;
// One installation per loopback box; the group and the bare floor both reach this many boxes.
constexpr int kBoxes = 100;
// Rounds of the instant change and of the bare floor, so each gives 50 samples for the
// percentiles.
constexpr int kRounds = 50;
constexpr double kGoalMs = 150;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// True only when every installation reports idle; an empty manager counts as idle.
bool AllIdle(CLuventoInstallationMgr& all) {
  for (int i = 0; i < all.GetCount(); ++i)
    if (!all.GetAt(i)->IsIdle()) return false;
  return true;
}

// One figure per round: milliseconds from the group command until the box server has counted
// kBoxes more requests.
std::vector<double> GroupChanges(DocRig& rig, CLuventoGroupService& groups, const LoopbackBoxServer& boxes) {
  std::vector<double> ms;
  for (int round = 0; round < kRounds; ++round) {
    // The server's count before the command, so the wait asks for exactly kBoxes new requests,
    // whatever earlier rounds left.
    const std::size_t before = boxes.Requests();
    const auto start = Clock::now();
    // Round 0 asks for 60 and round 1 for 40, so each round is a real change. The last argument is
    // 0 here, where the fade passes 5000.
    groups.ActOnGroup("Building", {{LuventoTypeLightness, round % 2 ? 40.0 : 60.0}}, 0);
    // A round that times out is still recorded, at about 10 s, so it weighs on the percentiles.
    if (!boxes.WaitForRequests(before + kBoxes, std::chrono::seconds(10)))
      std::fprintf(stderr, "round %d: not every box was reached\n", round);
    ms.push_back(MsSince(start));
    rig.host.DriveUntil([&] { return !AllIdle(rig.doc.GetInstallations()); });
  }
  return ms;
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// The easy handles are made once, reused in every round and cleaned up only at the end.
std::vector<double> BareMultiGets(const LoopbackBoxServer& boxes) {
  CURLM* multi = curl_multi_init();
  std::vector<CURL*> handles;
  for (int i = 1; i <= kBoxes; ++i) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    handles.push_back(easy);
  }
  std::vector<double> ms;
  for (int round = 0; round < kRounds; ++round) {
    const std::size_t before = boxes.Requests();
    const auto start = Clock::now();
    for (int i = 0; i < kBoxes; ++i) {
      // Boxes are numbered from 1, hence i + 1; the lightness alternates as in GroupChanges.
      const std::string url = boxes.Url(i + 1) + "?Room=0&Lightness=" + std::to_string(round % 2 ? 40 : 60);
      curl_easy_setopt(handles[i], CURLOPT_URL, url.c_str());
      curl_multi_add_handle(multi, handles[i]);
    }
    int running = 0;
    do {
      curl_multi_perform(multi, &running);
      // The time is taken once per round, the first time the server has counted every request,
      // which may be before libcurl has finished the transfers.
      if (boxes.Requests() >= before + kBoxes && ms.size() == static_cast<std::size_t>(round))
        ms.push_back(MsSince(start));
      curl_multi_poll(multi, nullptr, 0, 5, nullptr);
    } while (running > 0);
    // If the server never counted them all, the round's figure is the time at which every transfer
    // had ended.
    if (ms.size() == static_cast<std::size_t>(round)) ms.push_back(MsSince(start));
    // Removing the handles lets the same easy handles be added again in the next round.
    for (CURL* easy : handles) curl_multi_remove_handle(multi, easy);
  }
  for (CURL* easy : handles) curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);
  return ms;
}

// The hand-driven clock follows the real one, so that the fades keep their real pace.
double FadeEndSpreadMs(DocRig& rig, CLuventoGroupService& groups) {
  // First an instant change to 0, then a 5 s fade to 100; each box's end is timed from the fade
  // command.
  CLuventoInstallationMgr& all = rig.doc.GetInstallations();
  groups.ActOnGroup("Building", {{LuventoTypeLightness, 0}}, 0);
  rig.host.DriveUntil([&] { return !AllIdle(all); });
  const auto start = Clock::now();
  groups.ActOnGroup("Building", {{LuventoTypeLightness, 100}}, 5000);
  std::vector<double> endedMs(kBoxes, -1);
  std::uint64_t advancedMs = 0;
  while (MsSince(start) < 10000) {
    // The hand-driven clock is advanced by the real time not yet given to it: at 37 ms real, with
    // 30 given, it moves 7.
    const auto realMs = static_cast<std::uint64_t>(MsSince(start));
    rig.clock.AdvanceMs(realMs - advancedMs);
    advancedMs = realMs;
    rig.doc.RunFades();
    rig.host.GetBoxTransport().WaitUntil([] { return true; }, std::chrono::milliseconds(2));
    bool allEnded = true;
    for (int i = 0; i < kBoxes; ++i) {
      CLuventoInstallation& inst = *all.GetAt(i);
      // A box has ended when its fade is gone, it is idle and its lightness reads 100; only the
      // first such time is kept.
      const bool ended = !rig.doc.Fades().IsFading(inst.GetGid()) && inst.IsIdle() &&
                         inst.GetDataPointByType(LuventoTypeLightness)->GetValue() == 100;
      if (ended && endedMs[i] < 0) endedMs[i] = MsSince(start);
      allEnded = allEnded && endedMs[i] >= 0;
    }
    if (allEnded) break;
  }
  // A box that never ended keeps -1, so a negative low marks it, and the spread then reaches past
  // the last box's time.
  const auto [low, high] = std::minmax_element(endedMs.begin(), endedMs.end());
  if (*low < 0) std::fprintf(stderr, "a fade did not end within 10 s\n");
  std::printf("fade 5 s: first box ended after %.0f ms, last after %.0f ms\n", *low, *high);
  return *high - *low;
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  LoopbackBoxServer boxes = LoopbackBoxServer::AnsweringAfter(std::chrono::milliseconds(0));
  // The bare floor runs before the rig exists, so the two measurements do not compete for the
  // boxes.
  const std::vector<double> bare = BareMultiGets(boxes);
  int status = 0;
  {
    DocRig rig("Groups");
    rig.Open();
    std::vector<GUID> members;
    for (int i = 1; i <= kBoxes; ++i) {
      CLuventoInstallation& inst = *rig.doc.GetInstallations().AddNew();
      inst.SetName("Light " + std::to_string(i));
      inst.SetUrl(boxes.Url(i));
      members.push_back(inst.GetGid());
    }
    rig.doc.Connect();
    CLuventoGroupService groups(rig.doc, rig.host, rig.clock);
    // One group, "Building", holding all of the installations.
    groups.Change([&](CLuventoGroupBook& book) { return book.Groups().Add({"Building", members, {}}); });

    const std::vector<double> group = GroupChanges(rig, groups, boxes);
    const double p95 = bench_figures::Percentile(group, 0.95);
    std::printf(
        "instant change on %d boxes, command to last box: p50 %.1f ms, p95 %.1f ms (goal %.0f ms); "
        "bare multi GETs p50 %.1f ms, p95 %.1f ms\n",
        kBoxes, bench_figures::Percentile(group, 0.5), p95, kGoalMs, bench_figures::Percentile(bare, 0.5),
        bench_figures::Percentile(bare, 0.95));
    const double spread = FadeEndSpreadMs(rig, groups);
    // The period in milliseconds; at the default rate of 10 a second it is 100.
    const double period = 1000.0 / rig.doc.Fades().GetRate();
    std::printf("fade 5 s: the boxes ended within %.0f ms of each other (goal: one period, %.0f ms)\n", spread, period);
    // Either missed goal makes the exit status 1; both figures are printed first.
    if (p95 > kGoalMs || spread > period) status = 1;
    rig.doc.Disconnect();
  }
  curl_global_cleanup();
  return status;
}
