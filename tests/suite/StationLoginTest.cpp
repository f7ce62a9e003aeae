// The station's login service on its user database, and the station's login packets.
#include <gtest/gtest.h>

#include <chrono>

#include "ReadFile.h"
#include "RecordingPacketListener.h"
#include "SuiteTestSupport.h"
#include "suite/IKelALogin.h"
#include "suite/KelStationLogin.h"
#include "suite/KelStationUserDb.h"

using namespace std::chrono_literals;

namespace {

class StationLoginTest : public SuiteTest {
 protected:
  // Adds alice, holding only the edit right, to the user file that later stations read.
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

// Packets are recorded from Advise onward. The refused logins and calls must send none, since
// exactly two texts are expected.
TEST_F(StationLoginTest, UserDatabaseDecidesWhoIsLoggedInAndWhatTheyMayDo) {
  AddAlice();
  auto login = Login();
  auto events = MakeCom<testing_support::RecordingPacketListener>();
  std::uint32_t cookie = 0;
  ASSERT_EQ(Station()->Advise(events.Get(), &cookie), S_OK);

  std::string user;
  EXPECT_EQ(login->GetCurrentUser(&user), suite::KELA_E_NOT_LOGGED_IN);
  EXPECT_EQ(login->CheckRight(suite::RIGHT_Edit), suite::KELA_E_NOT_LOGGED_IN);
  // A wrong password and an empty name both give E_ACCESSDENIED, not the not-logged-in code.
  EXPECT_EQ(login->Login("alice", "wrong"), E_ACCESSDENIED);
  EXPECT_EQ(login->Login("", ""), E_ACCESSDENIED);
  ASSERT_EQ(login->Login("alice", "s3cret-Passw0rd"), S_OK);
  EXPECT_EQ(login->GetCurrentUser(&user), S_OK);
  EXPECT_EQ(user, "alice");
  EXPECT_EQ(login->CheckRight(suite::RIGHT_Edit), S_OK);
  EXPECT_EQ(login->CheckRight(CoCreateGuid()), E_ACCESSDENIED);
  ASSERT_EQ(login->Logout(1), S_OK);
  EXPECT_EQ(login->GetCurrentUser(&user), suite::KELA_E_NOT_LOGGED_IN);
  // A second logout is refused, because the first one already left no user.
  EXPECT_EQ(login->Logout(1), suite::KELA_E_NOT_LOGGED_IN);

  // WaitFor waits for both texts to arrive. They belong to the login and the logout, in that
  // order.
  EXPECT_TRUE(events->WaitFor(2));
  EXPECT_EQ(events->Texts(), (std::vector<std::string>{"1/2/alice", "1/3/alice"}));
  Station()->Unadvise(cookie);
}

// Checks the stored file itself. The password must not appear, the entry must carry an argon2 hash
// marker and the right's ToString36 text, and others must have no read permission.
TEST_F(StationLoginTest, UsersFileHoldsNoPasswordInTheClear) {
  AddAlice();
  const std::string text = testing_support::ReadFile(data_ / "Station" / "users");
  EXPECT_EQ(text.find("s3cret-Passw0rd"), std::string::npos);
  EXPECT_NE(text.find("$argon2"), std::string::npos) << "a salted slow hash";
  EXPECT_NE(text.find(suite::RIGHT_Edit.ToString36()), std::string::npos);
  EXPECT_EQ(std::filesystem::status(data_ / "Station" / "users").permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
}

// With no user file, the operating-system user is logged in from the start and holds every right,
// even a random GUID.
TEST_F(StationLoginTest, WithoutUserDatabaseTheSystemUserHoldsEveryRight) {
  auto login = Login();
  std::string user;
  ASSERT_EQ(login->GetCurrentUser(&user), S_OK);
  EXPECT_EQ(user, CKelStationLogin::OperatingSystemUser());
  EXPECT_EQ(login->CheckRight(suite::RIGHT_Edit), S_OK);
  EXPECT_EQ(login->CheckRight(CoCreateGuid()), S_OK);
  EXPECT_EQ(login->Login(user, "anything"), E_ACCESSDENIED) << "no unchecked login";

  // After a logout the station's own windows bring the session's user back, as at the
  // start; a station with users refuses that.
  ASSERT_EQ(login->Logout(1), S_OK);
  // After the logout even the system user's rights are gone, until LoginSessionUser brings that
  // user back.
  EXPECT_EQ(login->CheckRight(suite::RIGHT_Edit), suite::KELA_E_NOT_LOGGED_IN);
  ASSERT_EQ(login->LoginSessionUser(), S_OK);
  ASSERT_EQ(login->GetCurrentUser(&user), S_OK);
  EXPECT_EQ(user, CKelStationLogin::OperatingSystemUser());
  EXPECT_EQ(login->CheckRight(CoCreateGuid()), S_OK);
  // A new login object is fetched because AddAlice registered the classes again, and the old
  // object belongs to the station made before that.
  AddAlice();
  EXPECT_EQ(Login()->LoginSessionUser(), E_ACCESSDENIED);
}

// The instance id is not null and stays the same after the classes are registered again on the
// same data folder and clock.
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
