// The station's login service on its user database, and the station's login packets.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "SuiteTestSupport.h"
#include "suite/IKelALogin.h"
#include "suite/KelStationLogin.h"
#include "suite/KelStationUserDb.h"

using namespace std::chrono_literals;

namespace {

class StationEvents final : public ComObject<IKelAPacketListener> {
 public:
  HRESULT OnPacket(IKelAPacketCarrier* carrier) override {
    ComPtr<IKelAPacketList> list;
    carrier->GetContent(0, IKelAPacketList::IID, list.PutVoid());
    // Read without taking out: every listener gets the same carrier.
    std::int32_t count = 0;
    list->get_Count(&count);
    std::lock_guard lock(mutex_);
    for (std::int32_t i = 0; i < count; ++i) {
      ComPtr<IKelAPacket> p;
      list->GetItem(i, p.Put());
      std::int16_t kind = 0;
      std::int32_t code = 0;
      Variant v;
      p->get_Kind(&kind);
      p->get_Code(&code);
      p->get_Value(&v);
      events_.push_back(std::to_string(kind) + "/" + std::to_string(code) + "/" + v.ToText());
    }
    changed_.notify_all();
    return S_OK;
  }
  std::vector<std::string> WaitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [&] { return events_.size() >= n; });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

class StationLoginTest : public SuiteTest {
 protected:
  void AddAlice() {
    CKelStationUserDb db(data_ / "Station" / "users");
    ASSERT_EQ(db.Add("alice", "s3cret-Passw0rd", {suite::RIGHT_Edit}), S_OK);
    // The station reads its users when it is made: a fresh registration makes a fresh station.
    UnregisterSuiteClasses();
    RegisterSuiteClasses(data_, clock_);
  }
  ComPtr<IKelALogin> Login() {
    // As the login port attaches: the second object asked for its login interface.
    ComPtr<IKelALogin> login;
    EXPECT_EQ(Station().As(login), S_OK);
    return login;
  }
};

TEST_F(StationLoginTest, UserDatabaseDecidesWhoIsLoggedInAndWhatTheyMayDo) {
  AddAlice();
  auto login = Login();
  auto events = MakeCom<StationEvents>();
  std::uint32_t cookie = 0;
  ASSERT_EQ(Station()->Advise(events.Get(), &cookie), S_OK);

  std::string user;
  EXPECT_EQ(login->GetCurrentUser(&user), suite::KELA_E_NOT_LOGGED_IN);
  EXPECT_EQ(login->CheckRight(suite::RIGHT_Edit), suite::KELA_E_NOT_LOGGED_IN);
  EXPECT_EQ(login->Login("alice", "wrong"), E_ACCESSDENIED);
  EXPECT_EQ(login->Login("", ""), E_ACCESSDENIED);
  ASSERT_EQ(login->Login("alice", "s3cret-Passw0rd"), S_OK);
  EXPECT_EQ(login->GetCurrentUser(&user), S_OK);
  EXPECT_EQ(user, "alice");
  EXPECT_EQ(login->CheckRight(suite::RIGHT_Edit), S_OK);
  EXPECT_EQ(login->CheckRight(CoCreateGuid()), E_ACCESSDENIED);
  ASSERT_EQ(login->Logout(1), S_OK);
  EXPECT_EQ(login->GetCurrentUser(&user), suite::KELA_E_NOT_LOGGED_IN);
  EXPECT_EQ(login->Logout(1), suite::KELA_E_NOT_LOGGED_IN);

  EXPECT_EQ(events->WaitFor(2), (std::vector<std::string>{"1/2/alice", "1/3/alice"}));
  Station()->Unadvise(cookie);
}

TEST_F(StationLoginTest, UsersFileHoldsNoPasswordInTheClear) {
  AddAlice();
  std::ifstream in(data_ / "Station" / "users");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("s3cret-Passw0rd"), std::string::npos);
  EXPECT_NE(text.str().find("$argon2"), std::string::npos) << "a salted slow hash";
  EXPECT_NE(text.str().find(suite::RIGHT_Edit.ToString36()), std::string::npos);
  EXPECT_EQ(std::filesystem::status(data_ / "Station" / "users").permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
}

TEST_F(StationLoginTest, WithoutUserDatabaseTheSystemUserHoldsEveryRight) {
  auto login = Login();
  std::string user;
  ASSERT_EQ(login->GetCurrentUser(&user), S_OK);
  EXPECT_EQ(user, CKelStationLogin::OperatingSystemUser());
  EXPECT_EQ(login->CheckRight(suite::RIGHT_Edit), S_OK);
  EXPECT_EQ(login->CheckRight(CoCreateGuid()), S_OK);
  EXPECT_EQ(login->Login(user, "anything"), E_ACCESSDENIED) << "no unchecked login";
}

TEST_F(StationLoginTest, InstanceIdentifierIsStable) {
  GUID first, again;
  ASSERT_EQ(Station()->GetInstanceId(&first), S_OK);
  UnregisterSuiteClasses();
  RegisterSuiteClasses(data_, clock_);
  Station()->GetInstanceId(&again);
  EXPECT_FALSE(first.IsNull());
  EXPECT_EQ(first, again);
}

}  // namespace
