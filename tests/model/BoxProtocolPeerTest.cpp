// An installation talking to a real HTTP server that stands in for the box.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BoxServerTest.h"
#include "LoopbackListener.h"
#include "RecordingBoxHost.h"
#include "model/LuventoInstallation.h"

#include <chrono>
#include <vector>

namespace {

using testing_support::BoxServer;
using testing_support::RecordingBoxHost;

// The base fixture supplies `server`; each test's own host records the lines the installation
// reports, and TearDown scans them.
class BoxProtocol : public testing_support::BoxServerTest {
 protected:
  // No reported line may contain the server's password, whichever test set it.
  void TearDown() override {
    for (const auto& line : host.lines) EXPECT_EQ(line.text.find(BoxServer::kPassword), std::string::npos) << line.text;
  }

  // True when the request was queued and the box took it.
  bool Send(CLuventoInstallation& inst, int type, double value) { return Send(inst, type, value, host); }
  // An empty result means the request never finished: that is recorded as a test failure and
  // counts as false. Passing `via` lets a test record into a host of its own.
  bool Send(CLuventoInstallation& inst, int type, double value, RecordingBoxHost& via) {
    const std::optional<bool> carried = via.SetAndSend(inst, type, value);
    EXPECT_TRUE(carried.has_value()) << "the request did not finish";
    return carried.value_or(false);
  }

  RecordingBoxHost host;
};

TEST_F(BoxProtocol, RequestLinesForEachKindOfWrite) {
  CLuventoInstallation inst(host);
  inst.SetUrl(server->OpenUrl());
  inst.SetRoom(2);
  ASSERT_TRUE(inst.Connect());
  std::size_t mark = server->Mark();

  // R and G are set on the data points without sending anything; the White send then carries all
  // four channels, with B still 0.
  inst.GetDataPointByType(LuventoTypeRed)->SetValue(100);
  inst.GetDataPointByType(LuventoTypeGreen)->SetValue(50);
  EXPECT_TRUE(Send(inst, LuventoTypeWhite, 20));
  // Fractional values are rounded to the nearest whole number: 329.4 goes out as Y=329 and 49.6
  // below as ACV=50.
  EXPECT_TRUE(Send(inst, LuventoTypeY, 329.4));
  EXPECT_TRUE(Send(inst, LuventoTypeLightness, 80));
  EXPECT_TRUE(Send(inst, LuventoTypeExt, 1));
  inst.SetRoom(15);
  EXPECT_TRUE(Send(inst, LuventoTypeColorTemperature, 4000));
  // With all rooms on, the request carries no Room= field.
  inst.SetAllRooms(true);
  EXPECT_TRUE(Send(inst, LuventoTypeAcv, 49.6));
  // A sequence name sends nothing and returns false, which is why seven sends expect six requests.
  EXPECT_FALSE(Send(inst, LuventoTypeSequenceName, 0));

  const std::vector<std::string> expected = {
      "Room=2&R=100&G=50&B=0&W=20", "Room=2&X=150&Y=329", "Room=2&Lightness=80", "Room=2&LBManual=1",
      "Room=15&TK=4000",            "ACV=50"};
  auto lines = server->LinesSince(mark, expected.size());
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lines[i].request, "GET /box?" + expected[i] + " HTTP/1.1");
    EXPECT_EQ(lines[i].authorization, "-");
  }
  ASSERT_EQ(host.lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Each success is echoed to the host as "[url]: GET query" in green, as a non-system line.
    EXPECT_EQ(host.lines[i].text, "[" + server->OpenUrl() + "]: GET " + expected[i]);
    EXPECT_EQ(host.lines[i].colour, RGB(0, 128, 0));
    EXPECT_FALSE(host.lines[i].system);
  }
}

// The first request draws a 401 challenge and the retry succeeds with a Digest header; the two
// later sends need no new challenge, so three sends make four server lines.
TEST_F(BoxProtocol, DigestIsNegotiatedOncePerConnectionAndTheCookieComesBack) {
  CLuventoInstallation inst(host);
  inst.SetUrl(server->DigestUrl());
  inst.SetUserName(BoxServer::kUser);
  inst.SetPassword(BoxServer::kPassword);
  ASSERT_TRUE(inst.Connect());
  std::size_t mark = server->Mark();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Send(inst, LuventoTypeLightness, 10 + i));

  auto lines = server->LinesSince(mark, 4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].status, 401);
  EXPECT_EQ(lines[0].cookie, "-");
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(lines[i].status, 200) << i;
    EXPECT_NE(lines[i].authorization.find("Digest username=\\\"installer\\\""), std::string::npos);
    EXPECT_EQ(lines[i].authorization.find(BoxServer::kPassword), std::string::npos);
  }
  // The server set its cookie on the challenge; every later request carries it.
  EXPECT_EQ(lines[2].cookie.rfind("boxsession=", 0), 0u) << lines[2].cookie;
  EXPECT_EQ(lines[3].cookie, lines[2].cookie);
  // The third send uses 10 + 2 = 12; the room stays 0 because none was set.
  EXPECT_EQ(lines[3].Query(), "Room=0&Lightness=12");
}

// A refused password ends in a 401 and one red "HTTP 401" line, with no green echo.
TEST_F(BoxProtocol, WrongPasswordIsARefusalNotASuccess) {
  CLuventoInstallation inst(host);
  inst.SetUrl(server->DigestUrl());
  inst.SetUserName(BoxServer::kUser);
  inst.SetPassword("wrong");
  ASSERT_TRUE(inst.Connect());
  std::size_t mark = server->Mark();
  EXPECT_FALSE(Send(inst, LuventoTypeAcv, 30));
  auto lines = server->LinesSince(mark, 2);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().status, 401);
  ASSERT_EQ(host.lines.size(), 1u);
  EXPECT_EQ(host.lines[0].text, "[" + server->DigestUrl() + "]: HTTP 401");
  EXPECT_EQ(host.lines[0].colour, RGB(255, 0, 0));
}

// TearDown only checks the server's password, so this test checks the echoed URL itself: the user
// name stays and ":geheim" is dropped.
TEST_F(BoxProtocol, PasswordInTheUrlIsNeverShown) {
  CLuventoInstallation inst(host);
  std::string url = server->OpenUrl();
  url.insert(url.find("//") + 2, "someone:geheim@");
  inst.SetUrl(url);
  ASSERT_TRUE(inst.Connect());
  EXPECT_TRUE(Send(inst, LuventoTypeLightness, 5));
  ASSERT_EQ(host.lines.size(), 1u);
  EXPECT_EQ(host.lines[0].text, "[http://someone@127.0.0.1:" + std::to_string(server->Port()) + "/box]: GET Room=0&Lightness=5");
}

// Without a scheme the url is the box's HTTP address, whatever its host name looks like
// (curl takes every name below "localhost" for the loopback address).
TEST_F(BoxProtocol, AUrlWithoutASchemeIsHttp) {
  // The echo is compared with inst.GetUrl(), so the test does not fix how the stored URL is
  // spelled, only that the request goes to the box over HTTP.
  for (const char* host_name : {"127.0.0.1", "ftp.localhost", "imap.localhost"}) {
    RecordingBoxHost sending;
    CLuventoInstallation inst(sending);
    inst.SetUrl(std::string(host_name) + ":" + std::to_string(server->Port()) + "/box");
    ASSERT_TRUE(inst.Connect());
    std::size_t mark = server->Mark();
    EXPECT_TRUE(Send(inst, LuventoTypeLightness, 7, sending)) << host_name;
    auto lines = server->LinesSince(mark, 1);
    ASSERT_EQ(lines.size(), 1u) << host_name;
    EXPECT_EQ(lines[0].Query(), "Room=0&Lightness=7");
    ASSERT_EQ(sending.lines.size(), 1u) << host_name;
    EXPECT_EQ(sending.lines[0].text, "[" + inst.GetUrl() + "]: GET Room=0&Lightness=7");
  }
}

// A request the box did not carry out, whether it never reached the box or the box
// answered with a status of 300 or above (a redirect is not followed), is a failure: a red
// line naming the box, no echo.
TEST_F(BoxProtocol, FailedRequestsAreReportedInRed) {
  struct Case {
    std::string url;
    std::string text;
    std::vector<int> logged;  // the statuses the box answered with
  };
  const std::string box = "http://127.0.0.1:" + std::to_string(server->Port());
  const Case cases[] = {
      {"https://127.0.0.1:" + std::to_string(server->Port()) + "/box", "Unsupported protocol", {}},
      {"http://127.0.0.1:" + std::to_string(testing_support::FreeLoopbackPort()) + "/box",
       "Couldn't connect to server",
       {}},
      {box + "/missing", "HTTP 404", {404}},
      {box + "/moved", "HTTP 302", {302}},
      {box + "/broken", "HTTP 500", {500}},
      {box + "/busy", "HTTP 503", {503}},
  };
  for (const Case& c : cases) {
    RecordingBoxHost failing;
    CLuventoInstallation inst(failing);
    inst.SetUrl(c.url);
    inst.SetUserName(BoxServer::kUser);
    inst.SetPassword(BoxServer::kPassword);
    ASSERT_TRUE(inst.Connect());
    const std::size_t mark = server->Mark();
    EXPECT_FALSE(Send(inst, LuventoTypeLightness, 50, failing)) << c.url;
    ASSERT_EQ(failing.lines.size(), 1u) << c.url;
    EXPECT_EQ(failing.lines[0].text, "[" + c.url + "]: " + c.text) << "the line names the box";
    EXPECT_EQ(failing.lines[0].colour, RGB(255, 0, 0));
    // A failed request leaves the installation connected, so the next send can try again without a
    // new Connect.
    EXPECT_TRUE(inst.IsConnected()) << "a failed request keeps the session";
    std::vector<int> logged;
    for (const auto& line : server->LinesSince(mark, c.logged.size())) logged.push_back(line.status);
    EXPECT_EQ(logged, c.logged) << c.url;
  }
  // An installation that was never connected sends nothing and returns false.
  EXPECT_FALSE(CLuventoInstallation(host).SendRequest("Room=0&L=1")) << "no session, no request";
}

TEST_F(BoxProtocol, BoxThatNeverAnswersTimesOut) {
  // A listener that accepts connections (the kernel does) but never answers.
  int port = 0;
  // The free loopback port is written into `port`; a negative result means no listener could be
  // opened.
  const int listener = testing_support::ListenOnLoopback(4, port);
  ASSERT_GE(listener, 0);

  // A 300 ms limit keeps the wait short; the failure then reads "Timeout was reached" in red.
  host.settings.requestTimeoutMs = 300;
  CLuventoInstallation inst(host);
  inst.SetUrl("http://127.0.0.1:" + std::to_string(port) + "/box");
  ASSERT_TRUE(inst.Connect());
  EXPECT_FALSE(Send(inst, LuventoTypeLightness, 50));
  ASSERT_EQ(host.lines.size(), 1u);
  EXPECT_EQ(host.lines[0].text, "[" + inst.GetUrl() + "]: Timeout was reached");
  EXPECT_EQ(host.lines[0].colour, RGB(255, 0, 0));
  close(listener);
}

}  // namespace
