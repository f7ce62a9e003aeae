// Who goes onto the network next: in the order made, within the places, slow and failing
// boxes kept to their share so that they never hold the answering ones back.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "box/BoxAdmission.h"

namespace {

using Ticket = CLuventoBoxAdmission::Ticket;
using namespace std::chrono_literals;
const CLuventoBoxAdmission::Time t0{};

std::vector<Ticket> StartAll(CLuventoBoxAdmission& admission, CLuventoBoxAdmission::Time now) {
  std::vector<Ticket> started;
  while (std::optional<Ticket> t = admission.StartNext(now)) started.push_back(*t);
  return started;
}

TEST(BoxAdmission, StartsInOrderWithinThePlacesAndFillsFreedOnes) {
  CLuventoBoxAdmission admission(2);
  for (Ticket t = 1; t <= 5; ++t) admission.Queue(t, false);
  EXPECT_EQ(StartAll(admission, t0), (std::vector<Ticket>{1, 2}));
  admission.Forget(2);  // finished
  admission.Forget(4);  // cancelled while waiting
  EXPECT_EQ(StartAll(admission, t0), (std::vector<Ticket>{3}));
  admission.Forget(1);
  EXPECT_EQ(StartAll(admission, t0), (std::vector<Ticket>{5}));
  EXPECT_EQ(admission.WaitingCount(), 0u);
  EXPECT_EQ(admission.RunningCount(), 2u);

  CLuventoBoxAdmission unbounded(0);
  for (Ticket t = 1; t <= 300; ++t) unbounded.Queue(t, false);
  EXPECT_EQ(StartAll(unbounded, t0).size(), 300u);
}

TEST(BoxAdmission, ASlowRequestGivesUpItsPlaceButRunsOn) {
  CLuventoBoxAdmission admission(1);
  admission.Queue(1, false);
  admission.Queue(2, false);
  EXPECT_EQ(StartAll(admission, t0), (std::vector<Ticket>{1}));
  EXPECT_EQ(admission.NextSlowAt(), t0 + CLuventoBoxAdmission::kSlowAfter);
  EXPECT_TRUE(admission.TakeSlow(t0 + 999ms).empty());
  EXPECT_EQ(admission.TakeSlow(t0 + 1s), (std::vector<Ticket>{1}));
  EXPECT_EQ(StartAll(admission, t0 + 1s), (std::vector<Ticket>{2}));
  EXPECT_EQ(admission.RunningCount(), 2u) << "the slow one is still under way";
  admission.Forget(1);  // it ends at last: no place to give back
  admission.Queue(3, false);
  EXPECT_TRUE(StartAll(admission, t0 + 1s).empty()) << "2 holds the one place";
}

// Eight places, a quarter of them (two) for boxes known not to answer: however many of
// those wait, the answering boxes' requests still start, and each line keeps its order.
TEST(BoxAdmission, SuspectBoxesShareAQuarterOfThePlaces) {
  CLuventoBoxAdmission admission(8);
  Ticket next = 1;
  std::vector<Ticket> suspect, answering;
  for (int i = 0; i < 20; ++i) {
    suspect.push_back(next);
    admission.Queue(next++, true);
  }
  for (int i = 0; i < 10; ++i) {
    answering.push_back(next);
    admission.Queue(next++, false);
  }
  const std::vector<Ticket> started = StartAll(admission, t0);
  EXPECT_EQ(started, (std::vector<Ticket>{suspect[0], suspect[1], answering[0], answering[1], answering[2],
                                          answering[3], answering[4], answering[5]}));
  // The suspect ones turn slow: their places go to answering boxes, not to more suspects.
  EXPECT_EQ(admission.TakeSlow(t0 + 1s).size(), 8u);
  EXPECT_EQ(StartAll(admission, t0 + 1s),
            (std::vector<Ticket>{answering[6], answering[7], answering[8], answering[9]}));
  admission.Forget(suspect[0]);  // timed out
  EXPECT_EQ(StartAll(admission, t0 + 1s), (std::vector<Ticket>{suspect[2]}));
}

}  // namespace
