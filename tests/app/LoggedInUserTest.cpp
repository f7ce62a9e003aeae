// Who is logged in, followed through the station's login and logout events with the edit
// right, and the rules of the main window's own commands that depend on them.
#include <gtest/gtest.h>
#include <poll.h>

#include <functional>

#include "DocTestSupport.h"
#include "app/CommandIds.h"
#include "app/LuventoLoggedInUser.h"
#include "app/LuventoShellCommands.h"
#include "platform/EventSignal.h"
#include "station/KelUtilAuthPort.h"

namespace {

using testing_support::kStationPassword;
using testing_support::PostStationEvent;

// The station with a user database and the application model coupled to it, its packet
// arrivals raising a signal.
class LoggedInUser : public ::testing::Test {
 protected:
  LoggedInUser() { app.SetPacketArrivalSignal(&arrival); }
  ~LoggedInUser() override { app.SetPacketArrivalSignal(nullptr); }

  CKelUtilAuthPort* Port() { return app.GetStationUser() ? &app.GetStationUser()->GetLoginPort() : nullptr; }

  // Delivers the station's packets as the main loop does, until the condition holds or no
  // packet arrived for five seconds.
  bool DeliverUntil(const std::function<bool()>& condition) {
    while (!condition()) {
      pollfd fd{arrival.Fd(), POLLIN, 0};
      if (::poll(&fd, 1, 5000) != 1) return false;
      arrival.Clear();
      app.DeliverStationPackets();
    }
    return true;
  }

  ManualClock clock;
  CEventSignal arrival;
  testing_support::SuiteRig rig{clock, true};
  CLuventoEditAppModel& app = rig.app;
  const HRESULT& started = rig.started;
};

TEST_F(LoggedInUser, FollowsLoginAndLogoutWithTheEditRight) {
  ASSERT_EQ(started, S_OK);
  CLuventoLoggedInUser user(app, Port());
  int changes = 0;
  user.SetChangeHandler([&] { ++changes; });
  EXPECT_FALSE(user.IsLoggedIn());
  EXPECT_FALSE(app.GetMayEdit());

  ASSERT_EQ(Port()->Login("anna", kStationPassword), S_OK);
  ASSERT_TRUE(DeliverUntil([&] { return user.Name() == "anna"; }));
  EXPECT_TRUE(app.GetMayEdit());
  EXPECT_EQ(changes, 1);

  ASSERT_EQ(Port()->Login("bert", kStationPassword), S_OK);
  ASSERT_TRUE(DeliverUntil([&] { return user.Name() == "bert"; }));
  EXPECT_FALSE(app.GetMayEdit()) << "bert does not hold the edit right";

  ASSERT_EQ(Port()->Logout(), S_OK);
  ASSERT_TRUE(DeliverUntil([&] { return !user.IsLoggedIn(); }));
  EXPECT_FALSE(app.GetMayEdit());
  EXPECT_EQ(changes, 3);
}

TEST_F(LoggedInUser, WhoIsLoggedInAtTheStartIsReadAtOnce) {
  ASSERT_EQ(started, S_OK);
  ASSERT_EQ(Port()->Login("anna", kStationPassword), S_OK);
  CLuventoLoggedInUser user(app, Port());
  EXPECT_EQ(user.Name(), "anna");
  EXPECT_TRUE(app.GetMayEdit());
  CLuventoLoggedInUser withoutStation(app, nullptr);
  EXPECT_FALSE(withoutStation.IsLoggedIn());
}

TEST_F(LoggedInUser, EventsWithoutTextAskOnlyForTheRightAgain) {
  ASSERT_EQ(started, S_OK);
  CLuventoLoggedInUser user(app, Port());
  // Anna logs in while nobody follows: the login component knows, the name and right do not.
  app.RemoveObserver(&user);
  ASSERT_EQ(Port()->Login("anna", kStationPassword), S_OK);
  testing_support::RecordingObserver listener;
  app.AddObserver(&listener);
  ASSERT_TRUE(DeliverUntil([&] { return !listener.stationPackets.empty(); }));
  app.RemoveObserver(&listener);
  app.AddObserver(&user);
  ASSERT_FALSE(app.GetMayEdit());
  int changes = 0;
  user.SetChangeHandler([&] { ++changes; });

  struct Step {
    const char* what;
    std::int32_t code;
    Variant value;
    std::string name;
    bool mayEdit;
    int changes;
  };
  const Step steps[] = {
      {"login without text: the right only", suite::kUserLogin, Variant(std::int32_t(7)), "", true, 1},
      {"login with text: whom the login component names", suite::kUserLogin, Variant(std::string("someone")), "anna",
       true, 2},
      {"logout without text keeps the name", suite::kUserLogout, Variant(), "anna", true, 3},
      {"another station event is ignored", 9, Variant(std::string("x")), "anna", true, 3},
      {"logout with text", suite::kUserLogout, Variant(std::string("anna")), "", true, 4},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(PostStationEvent(app, step.code, step.value), S_OK);
    arrival.Clear();
    app.DeliverStationPackets();
    EXPECT_EQ(user.Name(), step.name) << step.what;
    EXPECT_EQ(app.GetMayEdit(), step.mayEdit) << step.what;
    EXPECT_EQ(changes, step.changes) << step.what;
  }
}

// Logout needs someone logged in, Projects the edit right, every command its handler.
TEST_F(LoggedInUser, ShellCommandsFollowTheUserAndTheRight) {
  ASSERT_EQ(started, S_OK);
  CLuventoLoggedInUser user(app, Port());
  CLuventoShellCommands commands(user, app);
  const unsigned ids[] = {ID_USER_LOGIN, ID_USER_LOGOUT, ID_ORGANIZE_PROJECTS, ID_FILE_PRINT_SETUP, ID_APP_EXIT,
                          ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_HELP_INDEX, ID_APP_ABOUT};
  for (unsigned id : ids) EXPECT_FALSE(commands.IsCommandEnabled(id)) << id << " without a handler";
  std::vector<unsigned> ran;
  for (unsigned id : ids) commands.SetHandler(id, [&ran, id] { ran.push_back(id); });

  struct State {
    const char* who;
    std::vector<unsigned> disabled;
  };
  const State states[] = {
      {"", {ID_USER_LOGOUT, ID_ORGANIZE_PROJECTS}},
      {"bert", {ID_ORGANIZE_PROJECTS}},
      {"anna", {}},
  };
  for (const State& state : states) {
    if (*state.who) {
      ASSERT_EQ(Port()->Login(state.who, kStationPassword), S_OK);
      ASSERT_TRUE(DeliverUntil([&] { return user.Name() == state.who; }));
    }
    for (unsigned id : ids) {
      const bool disabled = std::count(state.disabled.begin(), state.disabled.end(), id) != 0;
      EXPECT_EQ(commands.IsCommandEnabled(id), !disabled) << "'" << state.who << "' " << id;
    }
  }
  ran.clear();
  for (unsigned id : ids) EXPECT_EQ(commands.OnCommand(id), S_OK);
  EXPECT_EQ(ran, std::vector<unsigned>(std::begin(ids), std::end(ids)));
  // Taking the handler away takes the command away.
  commands.SetHandler(ID_APP_ABOUT, nullptr);
  EXPECT_FALSE(commands.IsCommandEnabled(ID_APP_ABOUT));
}

}  // namespace
