// When the steps of a running sequence play, by the hand-driven clock.
#include <gtest/gtest.h>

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

}  // namespace
