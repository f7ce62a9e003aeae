/*
 * Runs the companion's "box send" command as a child process against a test box server and checks
 * both what it prints and what the server received. Each run's standard output is parsed as JSON:
 * "messages" holds one text and colour per request, and "sent" holds one flag per request. The
 * Digest case also reads the requests the server logged after a mark and compares their queries
 * with the expected ones. Exit codes are checked too: 0 when everything was sent, 1 when a request
 * fails, and 2 when the arguments are refused with nothing on standard output.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "BoxServerTest.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using nlohmann::json;
using testing_support::BoxServer;
using testing_support::RunProgram;

// The companion reads the editor's user settings: these tests use an empty hive.
class KelluventoBoxSend : public testing_support::BoxServerTest {
 protected:
  // hives_ is already constructed when this body runs, because members are initialised before the
  // constructor body. The overwrite flag 1 replaces any value already in the test's environment.
  KelluventoBoxSend() { setenv("KELC_USER_REG", (hives_.Path() / "user.reg").c_str(), 1); }
  testing_support::TempDir hives_;
};

// Room 3 as the dialog shows it is the box's Room=2.
TEST_F(KelluventoBoxSend, SendsGroupsInTheEditorsOrder) {
  // The mark is taken before the run, so LinesSince later returns only the requests this run made.
  std::size_t mark = server->Mark();
  auto r = RunProgram(KELLUVENTO_PATH,
                      {"box", "send", "--url", server->DigestUrl(), "--user", BoxServer::kUser, "--room", "3",
                       "ext=1", "lightness=80", "y=329", "blue=7", "acv=49.6", "colortemp=1500", "white=20"},
                      {{"KELLUVENTO_PASSWORD", BoxServer::kPassword}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Only blue=7 and white=20 were given, yet red and green go out as 0 in one group. Only y=329
  // was given, yet X=150 goes with it. colortemp=1500 is expected as TK=2000, acv=49.6 as ACV=50,
  // and ext=1 as LBManual=1, sent last.
  const std::vector<std::string> expected = {"Room=2&R=0&G=0&B=7&W=20", "Room=2&X=150&Y=329",  "Room=2&TK=2000",
                                             "Room=2&ACV=50",           "Room=2&Lightness=80", "Room=2&LBManual=1"};
  json out = json::parse(r.out);
  ASSERT_EQ(out["messages"].size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(out["messages"][i]["text"], "[" + server->DigestUrl() + "]: GET " + expected[i]);
    // Every successful message carries this colour value; the refused case below expects 0x0000FF
    // instead.
    EXPECT_EQ(out["messages"][i]["colour"], 0x008000);
    EXPECT_EQ(out["sent"][i], true);
  }
  // One more line than messages is asked for, because the first request only draws the Digest
  // challenge; that is why the comparison below reads lines[i + 1].
  auto lines = server->LinesSince(mark, expected.size() + 1);
  ASSERT_EQ(lines.size(), expected.size() + 1);  // one Digest challenge first
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i + 1].Query(), expected[i]);
  // The password is given only through the environment and must never be echoed into the JSON.
  EXPECT_EQ(r.out.find(BoxServer::kPassword), std::string::npos);
}

TEST_F(KelluventoBoxSend, AllRoomsAndFailures) {
  // With --all-rooms the query carries no Room= part at all.
  auto ok = RunProgram(KELLUVENTO_PATH, {"box", "send", "--url", server->OpenUrl(), "--all-rooms", "colortemp=4000"});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(json::parse(ok.out)["messages"][0]["text"], "[" + server->OpenUrl() + "]: GET TK=4000");

  // These are the two ends of the dialog's range: room 1 goes out as Room=0 and room 8 as Room=7.
  for (auto [room, sent] : {std::pair{"1", "Room=0"}, std::pair{"8", "Room=7"}}) {
    auto r = RunProgram(KELLUVENTO_PATH, {"box", "send", "--url", server->OpenUrl(), "--room", room, "lightness=5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["messages"][0]["text"], "[" + server->OpenUrl() + "]: GET " + sent + "&Lightness=5");
  }

  // Nothing answers on port 1, so the request fails: exit code 1, "sent" holds a single false, and
  // the message takes the failure colour.
  auto refused =
      RunProgram(KELLUVENTO_PATH, {"box", "send", "--url", "https://127.0.0.1:1/box", "--room", "1", "red=1"});
  EXPECT_EQ(refused.exitCode, 1);
  json out = json::parse(refused.out);
  EXPECT_EQ(out["sent"], json::array({false}));
  EXPECT_EQ(out["messages"][0]["colour"], 0x0000FF);

  // Each list is refused before any request is made, which is why the URL "x" never matters. The
  // cases are: no room and no --all-rooms, rooms 0 and 9, an unknown value name, --password on the
  // command line, values that are not finite numbers, and a URL holding a byte that is not UTF-8.
  for (std::vector<std::string> bad : {std::vector<std::string>{"box", "send", "--url", "x", "red=1"},
                                       {"box", "send", "--url", "x", "--room", "0", "red=1"},
                                       {"box", "send", "--url", "x", "--room", "9", "red=1"},
                                       {"box", "send", "--url", "x", "--room", "1", "purple=1"},
                                       {"box", "send", "--url", "x", "--room", "1", "--password", "p", "red=1"},
                                       {"box", "send", "--url", "x", "--room", "1", "red=abc"},
                                       {"box", "send", "--url", "x", "--room", "1", "red=nan"},
                                       {"box", "send", "--url", "x", "--room", "1", "acv=-inf"},
                                       {"box", "send", "--url", "http://b\xFF/", "--room", "1", "red=1"}}) {
    auto r = RunProgram(KELLUVENTO_PATH, bad);
    // The last argument is streamed so a failure shows which case broke.
    EXPECT_EQ(r.exitCode, 2) << bad[bad.size() - 1];
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(r.err.empty());
  }
}

}  // namespace
