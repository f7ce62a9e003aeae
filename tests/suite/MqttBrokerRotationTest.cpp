// The order in which the gateway tries its brokers and how long it waits between rounds.
#include <gtest/gtest.h>

#include "suite/mqtt/KelMqttBrokerRotation.h"

namespace {

using std::chrono::milliseconds;

const std::vector<CKelMqttBroker> kThree{{"a", 1883}, {"b", 1883}, {"c", 1883}};

TEST(MqttBrokerRotation, FailuresMoveOnAtOnceAndOnlyAFailedRoundWaitsDoublingUpToTheLongest) {
  CKelMqttBrokerRotation rotation(kThree, milliseconds(500), milliseconds(1500));
  struct Step {
    const char* then;  // the broker tried next
    milliseconds wait;
    bool noneReachable;
  };
  const Step steps[] = {{"b", milliseconds(0), false}, {"c", milliseconds(0), false}, {"a", milliseconds(500), true},
                        {"b", milliseconds(0), true},  {"c", milliseconds(0), true},  {"a", milliseconds(1000), true},
                        {"b", milliseconds(0), true},  {"c", milliseconds(0), true},  {"a", milliseconds(1500), true},
                        {"b", milliseconds(0), true},  {"c", milliseconds(0), true},  {"a", milliseconds(1500), true}};
  EXPECT_EQ(rotation.Current().host, "a");
  EXPECT_FALSE(rotation.NoneReachable());
  int i = 0;
  for (const Step& step : steps) {
    EXPECT_EQ(rotation.AttemptFailed(), step.wait) << i;
    EXPECT_EQ(rotation.Current().host, step.then) << i;
    EXPECT_EQ(rotation.NoneReachable(), step.noneReachable) << i;
    ++i;
  }
}

TEST(MqttBrokerRotation, ALostConnectionTriesTheOthersFirstAndStartsTheWaitsAfresh) {
  CKelMqttBrokerRotation rotation(kThree, milliseconds(500), milliseconds(30000));
  for (int i = 0; i < 7; ++i) rotation.AttemptFailed();  // waits grown to 2 s; on "b"
  ASSERT_EQ(rotation.Current().host, "b");
  rotation.Connected();
  EXPECT_FALSE(rotation.NoneReachable());
  EXPECT_EQ(rotation.ConnectionLost(), milliseconds(0));
  EXPECT_EQ(rotation.Current().host, "c");
  EXPECT_EQ(rotation.AttemptFailed(), milliseconds(0));
  EXPECT_EQ(rotation.Current().host, "a");
  // "b", "c" and "a" have failed: a whole round, and the shortest wait again.
  EXPECT_EQ(rotation.AttemptFailed(), milliseconds(500));
  EXPECT_TRUE(rotation.NoneReachable());
  EXPECT_EQ(rotation.Current().host, "b");

  // A single broker waits before trying it again, from the shortest wait up.
  CKelMqttBrokerRotation single({{"a", 1883}}, milliseconds(500), milliseconds(30000));
  EXPECT_EQ(single.AttemptFailed(), milliseconds(500));
  EXPECT_EQ(single.AttemptFailed(), milliseconds(1000));
  single.Connected();
  EXPECT_EQ(single.ConnectionLost(), milliseconds(500));
  EXPECT_TRUE(single.NoneReachable());
  EXPECT_EQ(single.Current().host, "a");
}

}  // namespace
