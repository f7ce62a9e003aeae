// What waits for the broker: the newest message per topic in the order topics came, a
// bound on states that gives up the state waiting longest and never the kept messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/mqtt/KelMqttOutbox.h"

namespace {

using Kind = CKelMqttOutbox::Kind;
using Outcome = CKelMqttOutbox::Outcome;

std::vector<std::string> Drain(CKelMqttOutbox& outbox) {
  std::vector<std::string> out;
  while (!outbox.Empty()) {
    out.push_back(outbox.Front().topic + "=" + outbox.Front().payload);
    outbox.PopFront();
  }
  return out;
}

TEST(MqttOutbox, KeepsTheNewestPerTopicInItsPlaceAndGivesUpOnlyStates) {
  CKelMqttOutbox outbox(2);
  EXPECT_EQ(outbox.Push({"a", "1"}, Kind::State), Outcome::Added);
  EXPECT_EQ(outbox.Push({"avail", "online"}, Kind::NeverGivenUp), Outcome::Added);
  EXPECT_EQ(outbox.Push({"b", "1"}, Kind::State), Outcome::Added);
  EXPECT_EQ(outbox.Push({"a", "2"}, Kind::State), Outcome::Replaced);
  EXPECT_EQ(outbox.Push({"avail", "offline"}, Kind::NeverGivenUp), Outcome::Replaced);
  // Two states wait: a third topic gives up the one that came first, not the kept one.
  EXPECT_EQ(outbox.Push({"c", "1"}, Kind::State), Outcome::AddedGivingUpOldest);
  // Kept messages wait beyond the bound.
  EXPECT_EQ(outbox.Push({"config", "{}"}, Kind::NeverGivenUp), Outcome::Added);
  EXPECT_EQ(outbox.Size(), 4u);
  EXPECT_EQ(Drain(outbox), (std::vector<std::string>{"avail=offline", "b=1", "c=1", "config={}"}));

  // Nothing of a topic that left is remembered: it comes again as new.
  EXPECT_EQ(outbox.Push({"a", "3"}, Kind::State), Outcome::Added);
  EXPECT_EQ(outbox.Push({"b", "2"}, Kind::State), Outcome::Added);
  outbox.PopFront();
  EXPECT_EQ(outbox.Push({"b", "3"}, Kind::State), Outcome::Replaced);
  EXPECT_EQ(Drain(outbox), (std::vector<std::string>{"b=3"}));
}

}  // namespace
