// The application model: the station packets' queue and their delivery to observers,
// the edit right and the station coupling.
#include <gtest/gtest.h>

#include "DocTestSupport.h"

namespace {

using testing_support::RecordingObserver;
using testing_support::StationEventCarrier;
using testing_support::SuiteRig;

// rig is built from clock, so it must stay declared after clock: members are constructed in
// declaration order.
class AppModel : public ::testing::Test {
 protected:
  ManualClock clock;
  SuiteRig rig{clock};
  RecordingObserver observer;
};

TEST_F(AppModel, StationPacketsReachObserversInOrderAsStationMessagesOfType1) {
  rig.app.AddObserver(&observer);
  // Two codes from the first carrier and one from the third give the expected 2, 3, 5.
  ASSERT_EQ(rig.app.PacketArrived(StationEventCarrier({{2}, {3}}).Get()), S_OK);
  ASSERT_EQ(rig.app.PacketArrived(StationEventCarrier({}).Get()), S_OK) << "an empty list adds nothing";
  ASSERT_EQ(rig.app.PacketArrived(StationEventCarrier({{5}}).Get()), S_OK);
  // Packets are only checked after this call, which hands the queued packets to the observers.
  rig.app.DeliverStationPackets();
  ASSERT_EQ(observer.stationPackets.size(), 3u);
  std::vector<std::int32_t> codes;
  for (auto& p : observer.stationPackets) {
    std::int32_t code = 0;
    p->get_Code(&code);
    codes.push_back(code);
  }
  EXPECT_EQ(codes, (std::vector<std::int32_t>{2, 3, 5}));
  // A second delivery with nothing newly queued adds nothing.
  rig.app.DeliverStationPackets();
  EXPECT_EQ(observer.stationPackets.size(), 3u) << "nothing is delivered twice";
  rig.app.RemoveObserver(&observer);
}

TEST_F(AppModel, PacketsWithoutAQueueOrWithoutACarrierAreRefused) {
  EXPECT_EQ(rig.app.PacketArrived(nullptr), E_POINTER);
  // With the queue present, a null carrier gives E_POINTER; once the queue is released, even a
  // real carrier gives E_UNEXPECTED.
  rig.app.ReleasePacketQueue();
  EXPECT_EQ(rig.app.PacketArrived(StationEventCarrier({{2}}).Get()), E_UNEXPECTED);
  // The new queue starts empty, so the packet refused above is not in it.
  rig.app.CreatePacketQueue();
  rig.app.AddObserver(&observer);
  rig.app.DeliverStationPackets();
  EXPECT_TRUE(observer.stationPackets.empty()) << "the refused packet is lost";
  rig.app.RemoveObserver(&observer);
}

TEST_F(AppModel, TheEditRightFollowsTheStationsLoginAndIsClearedWithoutAStationUser) {
  ASSERT_EQ(rig.started, S_OK);
  // The right is read only after RecomputeMayEdit, which is called again after each change of
  // login.
  rig.app.RecomputeMayEdit();
  EXPECT_TRUE(rig.app.GetMayEdit()) << "without a user database the workstation user holds every right";
  ASSERT_EQ(rig.app.GetStationUser()->GetLoginPort().Logout(), S_OK);
  rig.app.RecomputeMayEdit();
  EXPECT_FALSE(rig.app.GetMayEdit());
  rig.app.CloseStationUser();
  rig.app.RecomputeMayEdit();
  EXPECT_FALSE(rig.app.GetMayEdit());
}

TEST_F(AppModel, TheCouplingStartsOnceAndFailsWithoutTheStationClass) {
  // The rig's start has already coupled the station, so starting again gives E_UNEXPECTED.
  EXPECT_EQ(rig.app.StartStationCoupling(), E_UNEXPECTED);
  rig.app.CloseStationUser();
  // With the class unregistered, the coupling cannot create the station: E_POINTER, and no station
  // user is kept.
  CoUnregisterClass(suite::CLSID_KelAStation);
  EXPECT_EQ(rig.app.StartStationCoupling(), E_POINTER);
  EXPECT_EQ(rig.app.GetStationUser(), nullptr);
  // No document has been set on the model, so opening a project fails and the project id stays
  // null.
  EXPECT_EQ(rig.app.OpenProject(CoCreateGuid()), E_POINTER) << "no document";
  EXPECT_TRUE(rig.app.GetProjectId().IsNull());
}

}  // namespace
