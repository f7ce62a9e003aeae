// The station user on the embedded station: connecting, the station's packets reaching
// the owner from the station's thread, withdrawing the listener, and the packet makers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/ClassRegistry.h"
#include "platform/ComError.h"
#include "station/LuventoCmdListener.h"
#include "station/LuventoEditStationUser.h"
#include "station/LuventoPackets.h"
#include "suite/IKelALuventoProjectProcess.h"
#include "suite/IKelALuventoProjects.h"
#include "suite/IKelAPacketValue.h"
#include "suite/KelSuite.h"
#include "suite/SuiteIds.h"
#include "TempDir.h"

namespace {

// Counts carriers and wakes the test when one came.
class WaitingSink : public ILuventoPacketSink {
 public:
  // Only the first packet of each carrier's list is kept. The push and notify happen under the
  // mutex because carriers come in on the station's thread while the test thread waits.
  HRESULT PacketArrived(IKelAPacketCarrier* carrier) override {
    ComPtr<IKelAPacketList> list;
    carrier->GetContent(0, IKelAPacketList::IID, list.PutVoid());
    ComPtr<IKelAPacket> first;
    list->GetItem(0, first.Put());
    std::lock_guard lock(mutex_);
    packets_.push_back(first);
    arrived_.notify_all();
    return S_OK;
  }
  // The predicate guards against spurious wake-ups. After five seconds without a packet it returns
  // null, so the caller's ASSERT_TRUE fails instead of the test hanging.
  ComPtr<IKelAPacket> WaitForFirst() {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(5), [this] { return !packets_.empty(); });
    return packets_.empty() ? nullptr : packets_.front();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<ComPtr<IKelAPacket>> packets_;
};

class StationUser : public ::testing::Test {
 protected:
  // Each test registers the suite classes with its own temporary folder and manual clock. TearDown
  // unregisters them, so a class one test removes with CoUnregisterClass is registered afresh for
  // the next.
  void SetUp() override { RegisterSuiteClasses(dir.Path(), clock); }
  void TearDown() override { UnregisterSuiteClasses(); }

  testing_support::TempDir dir;
  ManualClock clock;
  WaitingSink sink;
};

// After Connect the user holds a nonzero advise cookie, a project source and a non-null instance
// id.
TEST_F(StationUser, ConnectedItHearsTheStationsLogoutOnTheStationsThread) {
  CLuventoEditStationUser user(&sink);
  user.CreateStationObject();
  ASSERT_EQ(user.Connect(), S_OK);
  EXPECT_NE(user.GetAdviseCookie(), 0u);
  EXPECT_TRUE(user.GetProjectSource());
  EXPECT_FALSE(user.GetInstanceId().IsNull());
  std::string name;
  // The user name is read before logging out so it can be compared with the value the logout
  // packet carries.
  ASSERT_EQ(user.GetLoginPort().GetCurrentUser(&name), S_OK);
  ASSERT_EQ(user.GetLoginPort().Logout(), S_OK);
  // Logout is answered by a station event packet with code kUserLogout, which reaches the sink
  // from the station's thread; hence the wait.
  ComPtr<IKelAPacket> packet = sink.WaitForFirst();
  ASSERT_TRUE(packet);
  std::int16_t kind = 0;
  std::int32_t code = 0;
  Variant value;
  packet->get_Kind(&kind);
  packet->get_Code(&code);
  packet->get_Value(&value);
  EXPECT_EQ(kind, suite::kStationEvent);
  EXPECT_EQ(code, suite::kUserLogout);
  EXPECT_EQ(value, Variant(name));
  EXPECT_EQ(user.GetLoginPort().GetCurrentUser(&name), suite::KELA_E_NOT_LOGGED_IN);

  // Close clears the cookie and detaches the login port, which then refuses every right check with
  // E_FAIL. Unadvise after Close still returns S_OK.
  EXPECT_EQ(user.Close(), S_OK);
  EXPECT_EQ(user.GetAdviseCookie(), 0u);
  EXPECT_EQ(user.GetLoginPort().CheckRight(suite::RIGHT_Edit), E_FAIL) << "a detached port holds no right";
  EXPECT_EQ(user.Unadvise(), S_OK) << "without a cookie only the listener goes";
}

// With the station class unregistered, CreateStationObject still returns S_OK but leaves no
// station. Connect then throws a ComError carrying E_POINTER instead of returning a code.
TEST_F(StationUser, WithoutTheStationClassConnectFailsWithEPointer) {
  CoUnregisterClass(suite::CLSID_KelAStation);
  CLuventoEditStationUser user(&sink);
  EXPECT_EQ(user.CreateStationObject(), S_OK);
  EXPECT_FALSE(user.HasStation());
  try {
    user.Connect();
    FAIL() << "connect went through without a station";
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
  }
}

// One project named "Hall.Luvento" is created under the projects root before the component class
// is removed. Connect walks the projects, and the component that cannot be created surfaces as a
// ComError with REGDB_E_CLASSNOTREG.
TEST_F(StationUser, AProjectWhoseComponentCannotBeCreatedStopsTheConnect) {
  using namespace KELLUVENTOOBJECTS;
  ComPtr<IKelALuventoProjectProcess> process;
  ComPtr<IKelALuventoProjects> root;
  ComPtr<IKelALuventoProject> project;
  ASSERT_EQ(CoCreateInstance(suite::CLSID_KelLuventoProjectProcess, process), S_OK);
  ASSERT_EQ(CoCreateInstance(suite::CLSID_KelLuventoProjects, root), S_OK);
  ASSERT_EQ(process->CreateProject(root.Get(), "Hall.Luvento", "", "", 0, project.Put()), S_OK);
  CoUnregisterClass(suite::CLSID_KelLuventoComponent);
  CLuventoEditStationUser user(&sink);
  user.CreateStationObject();
  try {
    user.Connect();
    FAIL() << "the project walk passed over a component that cannot be created";
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), REGDB_E_CLASSNOTREG);
  }
}

// A null carrier is refused with E_POINTER. After DetachOwner even a real carrier gets
// E_UNEXPECTED, since there is no owner left to forward it to.
TEST_F(StationUser, TheCommandListenerRefusesNullCarriersAndForwardsNothingOnceDetached) {
  auto listener = MakeCom<CLuventoCmdListener>(&sink);
  EXPECT_EQ(listener->OnPacket(nullptr), E_POINTER);
  ComPtr<IKelAPacketCarrier> carrier;
  CoCreateInstance(suite::CLSID_KelAPacketCarrier, carrier);
  listener->DetachOwner();
  EXPECT_EQ(listener->OnPacket(carrier.Get()), E_UNEXPECTED);
}

TEST_F(StationUser, PacketMakersFillEveryField) {
  const GUID source = CoCreateGuid(), point = CoCreateGuid();
  // The 500 becomes the packet's time and the 400 the carried value's time. The 55.5 is wrapped in
  // an IKelAPacketValue held as an interface in the packet's Value.
  auto pair = luvento_packets::MakeValuePairPacket(source, 500, point, 400, Variant(55.5));
  std::int16_t kind = 0;
  std::int32_t code = 0, state = 0, status = 0;
  GUID gotSource, gotPoint;
  FileTime time = 0, valueTime = 0;
  Variant carried, value;
  pair->get_Kind(&kind);
  pair->get_Code(&code);
  pair->get_State(&state);
  pair->get_Source(&gotSource);
  pair->get_DataPoint(&gotPoint);
  pair->get_Time(&time);
  pair->get_Value(&carried);
  ComPtr<IKelAPacketValue> v;
  ASSERT_EQ(carried.Interface().As(v), S_OK);
  v->get_Status(&status);
  v->get_Time(&valueTime);
  v->get_Value(&value);
  // The maker fixes kind 2, code 3, state 1 and value status 20; none of them comes from the
  // arguments.
  EXPECT_EQ(std::make_tuple(kind, code, state, status), std::make_tuple(std::int16_t{2}, 3, 1, 20));
  EXPECT_EQ(std::make_tuple(gotSource, gotPoint, time, valueTime), std::make_tuple(source, point, FileTime{500}, FileTime{400}));
  EXPECT_EQ(value, Variant(55.5));

  // A status event comes out with kind 3 and with both code and state equal to 2.
  auto status2 = luvento_packets::MakeStatusEvent(source, 600, 2);
  status2->get_Kind(&kind);
  status2->get_Code(&code);
  status2->get_State(&state);
  EXPECT_EQ(std::make_tuple(kind, code, state), std::make_tuple(std::int16_t{3}, 2, 2));
}

}  // namespace
