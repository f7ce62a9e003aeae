// When the steps of a running sequence play, by the hand-driven clock.
#include <gtest/gtest.h>

#include <map>

#include "PlayerRig.h"

namespace {

using testing_support::PlayerRig;

TEST(PlayerTiming, StepsPlayAfterTheirWaitsAndTheSequenceRewindsOneTickLater) {
  PlayerRig rig;
  // ACV steps: their update reaches the views whether or not the box got them, so the
  // installation needs no box here and the sequences are stepped without the tick's check.
  rig.WriteSequence("two", ";;;;10;;;;;2\n;;;;20;;;;;3\n");
  CLuventoInstallation& inst = *rig.doc.GetInstallations().AddNew();
  ASSERT_TRUE(rig.service.StartSequence("two", inst.GetGid()));
  const FileTime start = rig.clock.Now();
  const CLuventoColorSequence& seq = *rig.doc.GetRunningSequenceAt(0);

  std::vector<std::uint64_t> playedAtMs;
  std::uint64_t rewoundAtMs = 0;
  for (std::uint64_t ms = 50; ms <= 9000; ms += 50) {
    rig.clock.AdvanceMs(50);
    std::int32_t before = seq.GetStepIndex();
    rig.doc.StepAllSequences();
    if (before == 2 && seq.GetStepIndex() == 0) rewoundAtMs = ms;
  }
  for (const auto& u : rig.views.updates) playedAtMs.push_back((u.when - start) / filetime::kPerMillisecond);
  EXPECT_EQ(playedAtMs, (std::vector<std::uint64_t>{2000, 5000, 7000}));
  EXPECT_EQ(rewoundAtMs, 5050u);
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeAcv)->GetValue(), 10);
}

// Many sequences started at different moments each keep their own time, and a clock set
// back (by hand, or by a time server) stalls none of them.
TEST(PlayerTiming, ManySequencesKeepTheirOwnTimeAlsoWhenTheClockIsSetBack) {
  PlayerRig rig;
  rig.WriteSequence("two", ";;;;10;;;;;1\n;;;;20;;;;;2\n");
  std::vector<GUID> installations;
  for (int i = 0; i < 50; ++i) {
    installations.push_back(rig.doc.GetInstallations().AddNew()->GetGid());
    ASSERT_TRUE(rig.service.StartSequence("two", installations.back()));
    rig.clock.AdvanceMs(10);
  }
  auto run = [&](int ms) {
    for (int t = 0; t < ms; t += 50) {
      rig.clock.AdvanceMs(50);
      rig.doc.StepAllSequences();
    }
  };
  // 1.1 s after the last start every sequence played its first step, none its second.
  run(1100);
  auto acv = [&](const GUID& gid) {
    return rig.doc.GetInstallations().Find(gid)->GetDataPointByType(LuventoTypeAcv)->GetValue();
  };
  for (const GUID& gid : installations) EXPECT_EQ(acv(gid), 10);
  rig.clock.Set(rig.clock.Now() - 3600 * filetime::kPerSecond);
  const std::size_t before = rig.views.updates.size();
  run(3000);
  std::map<GUID, int> steps;
  for (std::size_t i = before; i < rig.views.updates.size(); ++i) ++steps[rig.views.updates[i].first];
  for (const GUID& gid : installations) EXPECT_GE(steps[gid], 2) << "steps on after the clock went back";
}

}  // namespace
