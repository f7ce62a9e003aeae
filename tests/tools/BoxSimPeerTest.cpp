// luvento-box-sim as a program: the editor's own protocol code and curl talk to it, and
// malformed requests are refused without stopping it.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "BoxSimProcess.h"
#include "RecordingBoxHost.h"
#include "RunProgram.h"
#include "model/LuventoInstallation.h"

#include <poll.h>

#include "box/BoxProbe.h"

namespace {

using testing_support::BoxSimProcess;
using testing_support::HttpGet;
using testing_support::RecordingBoxHost;

class BoxSim : public ::testing::Test {
 protected:
  void TearDown() override {
    if (sim) {
      EXPECT_EQ(sim->Output().find(BoxSimProcess::kPassword), std::string::npos) << sim->Output();
    }
  }

  nlohmann::json State() {
    auto reply = HttpGet(sim->BaseUrl() + "state");
    EXPECT_EQ(reply.status, 200);
    return nlohmann::json::parse(reply.body);
  }

  // True when the request was queued and the box took it.
  bool Send(CLuventoInstallation& inst, int type, double value) {
    const std::optional<bool> carried = host.SetAndSend(inst, type, value);
    EXPECT_TRUE(carried.has_value()) << "the request did not finish";
    return carried.value_or(false);
  }

  std::unique_ptr<BoxSimProcess> sim = std::make_unique<BoxSimProcess>();
  RecordingBoxHost host;
};

TEST_F(BoxSim, TheEditorsWritesReachTheRoomsAndTheCookieComesBack) {
  CLuventoInstallation inst(host);
  inst.SetUrl(sim->OpenUrl());
  inst.SetRoom(2);
  ASSERT_TRUE(inst.Connect());
  inst.GetDataPointByType(LuventoTypeRed)->SetValue(100);
  inst.GetDataPointByType(LuventoTypeGreen)->SetValue(50);
  EXPECT_TRUE(Send(inst, LuventoTypeWhite, 20));
  EXPECT_TRUE(Send(inst, LuventoTypeY, 329.4));
  EXPECT_TRUE(Send(inst, LuventoTypeLightness, 80));
  EXPECT_TRUE(Send(inst, LuventoTypeExt, 1));
  inst.SetRoom(12);  // the editor offers rooms up to 16; this box has eight
  EXPECT_TRUE(Send(inst, LuventoTypeColorTemperature, 4000));
  inst.SetAllRooms(true);
  EXPECT_TRUE(Send(inst, LuventoTypeAcv, 49.6));

  nlohmann::json state = State();
  const nlohmann::json& room2 = state["rooms"][2];
  EXPECT_EQ(room2["R"], 100);
  EXPECT_EQ(room2["G"], 50);
  EXPECT_EQ(room2["B"], 0);
  EXPECT_EQ(room2["W"], 20);
  EXPECT_EQ(room2["X"], 150);
  EXPECT_EQ(room2["Y"], 329);
  EXPECT_EQ(room2["Lightness"], 80);
  EXPECT_EQ(room2["LBManual"], 1);
  for (const auto& room : state["rooms"]) {
    EXPECT_EQ(room["ACV"], 50) << room["room"];
    EXPECT_TRUE(room["TK"].is_null()) << room["room"] << ": room 12 is not kept";
  }
  EXPECT_EQ(state["accepted"], 5);
  EXPECT_EQ(state["ignored"], 1);

  const nlohmann::json& recent = state["recent"];
  ASSERT_EQ(recent.size(), 6u);
  EXPECT_EQ(recent[0]["query"], "Room=2&R=100&G=50&B=0&W=20");
  EXPECT_EQ(recent[0]["path"], "/box");
  EXPECT_FALSE(recent[0]["session"]) << "the first request has no cookie yet";
  for (std::size_t i = 1; i < recent.size(); ++i) EXPECT_TRUE(recent[i]["session"]) << i;
  EXPECT_EQ(recent[4]["outcome"], "ignored");
  EXPECT_EQ(recent[4]["status"], 200) << "a request the protocol allows is not refused";

  ASSERT_EQ(host.lines.size(), 6u);
  for (const auto& line : host.lines) EXPECT_EQ(line.colour, RGB(0, 128, 0)) << line.text;
  EXPECT_EQ(sim->Stop(), 0) << "SIGTERM ends it cleanly\n" << sim->Output();
}

TEST_F(BoxSim, TheEditorNegotiatesDigestOnceOnTheProtectedPath) {
  struct Case {
    std::string user, password;
    std::vector<std::string> outcomes;  // empty: only refusals, as many as the client tries
    nlohmann::json lightness;
  };
  const Case cases[] = {
      {BoxSimProcess::kUser, BoxSimProcess::kPassword, {"unauthorised", "kept", "kept", "kept"}, 12},
      {BoxSimProcess::kUser, "wrong", {}, nullptr},
      {"", "", {"unauthorised", "unauthorised", "unauthorised"}, nullptr},
  };
  for (const Case& c : cases) {
    sim = std::make_unique<BoxSimProcess>();
    CLuventoInstallation inst(host);
    inst.SetUrl(sim->DigestUrl());
    inst.SetUserName(c.user);
    inst.SetPassword(c.password);
    inst.SetRoom(1);
    ASSERT_TRUE(inst.Connect());
    // A 401 is a refusal, after the Digest exchange or without credentials alike.
    const bool refused = c.lightness.is_null();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Send(inst, LuventoTypeLightness, 10 + i), !refused) << c.password;

    nlohmann::json state = State();
    EXPECT_EQ(state["rooms"][1]["Lightness"], c.lightness) << c.password;
    std::vector<std::string> outcomes;
    for (const auto& r : state["recent"]) outcomes.push_back(r["outcome"]);
    if (c.outcomes.empty()) {
      EXPECT_GE(outcomes.size(), 3u);
      for (const auto& o : outcomes) EXPECT_EQ(o, "unauthorised") << c.password;
    } else {
      EXPECT_EQ(outcomes, c.outcomes) << c.password;
    }
    // The cookie set on the challenge comes back with every later request.
    for (std::size_t i = 1; i < state["recent"].size(); ++i) EXPECT_TRUE(state["recent"][i]["session"]) << i;
    TearDown();
  }
}

TEST_F(BoxSim, CurlWithDigestIsLetIn) {
  // The credentials reach curl through its configuration on standard input, never as an argument.
  const std::string credentials =
      std::string("user = \"") + BoxSimProcess::kUser + ":" + BoxSimProcess::kPassword + "\"\n";
  auto curl = [&](const std::string& query, const std::string& config) {
    return testing_support::RunProgram("/usr/bin/curl",
                                       {"--silent", "--show-error", "--digest", "--config", "-", "--write-out",
                                        " %{http_code}", "--max-time", "10", sim->DigestUrl() + "?" + query},
                                       {}, config);
  };
  auto in = curl("Room=4&R=10&G=20&B=30&W=40", credentials);
  EXPECT_EQ(in.exitCode, 0) << in.err;
  EXPECT_EQ(in.out, "OK\n 200");
  auto bad = curl("Room=4&R=1000&G=0&B=0&W=0", credentials);
  EXPECT_EQ(bad.out, "bad request: R=1000 is outside 0..100\n 400") << "refused after authentication";
  auto out = curl("Room=4&R=0&G=0&B=0&W=0", "user = \"installer:nope\"\n");
  EXPECT_NE(out.out.find(" 401"), std::string::npos) << out.out;

  const nlohmann::json room4 = State()["rooms"][4];
  EXPECT_EQ(room4["R"], 10);
  EXPECT_EQ(room4["W"], 40);
  // Requests on open paths need no credentials even though a user is set.
  EXPECT_EQ(HttpGet(sim->OpenUrl() + "?Room=4&W=0").status, 200);
}

// Sends raw bytes and returns whatever comes back: up to 5 s for the first bytes, then
// until the server closes or keeps quiet (a kept-alive connection stays open). A request
// cut off before the end of its headers is sent and the connection dropped.
std::string RawExchange(int port, const std::string& bytes) {
  const bool complete = bytes.find("\r\n\r\n") != std::string::npos;
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    (void)!send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    shutdown(s, SHUT_WR);
    pollfd fd{s, POLLIN, 0};
    char buf[4096];
    while (complete && poll(&fd, 1, reply.empty() ? 5000 : 300) > 0) {
      ssize_t n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      reply.append(buf, static_cast<std::size_t>(n));
    }
  }
  close(s);
  return reply;
}

TEST_F(BoxSim, MalformedRequestsGet400AndTheBoxKeepsServing) {
  // 10,000 characters in the two shapes that cost the most: one huge number, and as
  // many parameters as fit.
  std::string pairs;
  while (pairs.size() < 10000) pairs += "R=1&";
  pairs.pop_back();
  std::string names;
  while (names.size() < 10000) names += "a&";
  const std::string queries[] = {
      "",
      "R=",
      "R",
      "Room=3",
      "R=abc",
      "Lightness=49.6",
      "R=99999999999999999999",
      "TK=" + std::string(10000, '9'),
      "Q=1",
      std::string(10000, 'Q') + "=1",
      pairs,
      names,
      "Room=16&R=1",
      "R=%ZZ",
      "R=1&R=2",
      "X=100&Y=900",
  };
  int probe = 0;
  for (const std::string& query : queries) {
    auto reply = HttpGet(sim->OpenUrl() + "?" + query);
    EXPECT_EQ(reply.status, 400) << query.substr(0, 60);
    EXPECT_EQ(reply.body.rfind("bad request: ", 0), 0u) << reply.body;
    EXPECT_LT(reply.body.size(), 200u) << "the answer does not echo a huge query";
    ++probe;
    EXPECT_EQ(HttpGet(sim->OpenUrl() + "?Room=0&Lightness=" + std::to_string(probe)).status, 200) << query.substr(0, 60);
  }

  // Far beyond 10,000 characters: refused by the box, or left unanswered by the HTTP
  // library when it cannot split the query (it holds such a connection until its idle
  // time-out, so the client stops waiting first).
  std::string hugeNames;
  while (hugeNames.size() < 100000) hugeNames += "a&";
  EXPECT_EQ(HttpGet(sim->OpenUrl() + "?R=" + std::string(100000, '1')).status, 400);
  EXPECT_EQ(HttpGet(sim->OpenUrl() + "?Room=0&Lightness=" + std::to_string(++probe)).status, 200);
  EXPECT_NE(HttpGet(sim->OpenUrl() + "?" + hugeNames, 1000).status, 200);
  EXPECT_EQ(HttpGet(sim->OpenUrl() + "?Room=0&Lightness=" + std::to_string(++probe)).status, 200);
  // Broken framing and things that are not HTTP, each on a query the box would refuse,
  // so that no 200 can come back whichever layer answers.
  const std::string raw[] = {
      "GARBAGE\r\n\r\n",
      std::string("GET /box?R=x HTTP/1.1\r\nHost: a\0b\r\n\r\n", 36),
      "GET /box?R=x HTTP/1.1\r\nHost: a\r\nContent-Length: 99999999999999999999999\r\n\r\n",
      "GET /box?R=x HTTP/1.1\r\nHost: a\r\nCookie: " + std::string(100000, 'c') + "\r\n\r\n",
      "GET /box?R=x HTTP/1.1\r\nHost: a\r\nCookie: b",  // cut off: nothing to answer yet
      "POST /box?R=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello",
  };
  for (const std::string& bytes : raw) {
    std::string reply = RawExchange(sim->Port(), bytes);
    EXPECT_EQ(reply.find("HTTP/1.1 200"), std::string::npos) << bytes.substr(0, 40) << "\n" << reply;
    EXPECT_EQ(HttpGet(sim->OpenUrl() + "?Room=0&Lightness=" + std::to_string(++probe)).status, 200);
  }

  nlohmann::json state = State();
  EXPECT_EQ(state["rooms"][0]["Lightness"], probe);
  for (const char* name : {"R", "TK", "X", "Y"})
    for (const auto& room : state["rooms"]) {
      EXPECT_TRUE(room[name].is_null()) << name << " changed by a refused request";
    }
  EXPECT_GE(state["rejected"], std::size(queries) + 1);
  EXPECT_EQ(sim->Stop(), 0) << sim->Output();
}

TEST_F(BoxSim, BytesThatAreNoTextAreShownEscapedAndTheStateStillAnswers) {
  // Raw bytes from 0x80 up in the request target, as no well-behaved client sends them.
  RawExchange(sim->Port(), "GET /b\xF6x?Room=0&R=\xFF\xFE&G=\xC3 HTTP/1.1\r\nHost: a\r\n\r\n");
  nlohmann::json state = State();
  ASSERT_FALSE(state["recent"].empty());
  EXPECT_EQ(state["recent"].back()["path"], "/b%F6x");
  EXPECT_EQ(state["recent"].back()["query"], "Room=0&R=%FF%FE&G=%C3");
  EXPECT_NE(HttpGet(sim->BaseUrl()).body.find("Luvento box simulator"), std::string::npos);
  EXPECT_NE(sim->Output().find("/b%F6x?Room=0&R=%FF%FE&G=%C3"), std::string::npos) << sim->Output();
  EXPECT_EQ(sim->Stop(), 0) << sim->Output();
}

// Connects from `source` (any address of 127/8 reaches the box on 127.0.0.1) and sends the
// first bytes of a request that never ends.
int OpenSlowConnection(int port, const char* source) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(s);
    return -1;
  }
  const std::string start = "GET /box?Room=0&R=1 HTTP/1.1\r\nHo";
  (void)!send(s, start.data(), start.size(), MSG_NOSIGNAL);
  return s;
}

// True once the peer has closed the connection; waits until the deadline at most.
bool ClosedByPeer(int s, std::chrono::steady_clock::time_point deadline) {
  char buf[256];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd{s, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) <= 0) return false;
    if (recv(s, buf, sizeof buf, 0) <= 0) return true;  // an answer is read on
  }
}

TEST(BoxSimSlowClients, CannotLockOthersOutAndAreClosedAfterTheTimeLimit) {
  BoxSimProcess sim("connection-timeout = 1\n");
  std::vector<int> slow;
  for (int i = 0; i < 70; ++i) {
    int s = OpenSlowConnection(sim.Port(), "127.0.0.2");
    ASSERT_GE(s, 0) << i;
    slow.push_back(s);
  }
  EXPECT_EQ(HttpGet(sim.OpenUrl() + "?Room=1&R=7", 3000).status, 200) << "another address is served at once";

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int open = 0;
  for (int s : slow) {
    if (!ClosedByPeer(s, deadline)) ++open;
    close(s);
  }
  EXPECT_EQ(open, 0) << "slow connections still open after five times the time limit";
  // The slow address is served again once the box has let its connections go (it may
  // count them a moment after closing them).
  std::string reply;
  for (int attempt = 0; attempt < 100 && reply.rfind("HTTP/1.1 200", 0) != 0; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int again = OpenSlowConnection(sim.Port(), "127.0.0.2");
    ASSERT_GE(again, 0);
    const std::string rest = "st: a\r\n\r\n";
    (void)!send(again, rest.data(), rest.size(), MSG_NOSIGNAL);
    char buf[64] = {};
    pollfd fd{again, POLLIN, 0};
    if (poll(&fd, 1, 3000) > 0 && recv(again, buf, sizeof buf - 1, 0) > 0) reply = buf;
    close(again);
  }
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  EXPECT_EQ(sim.Stop(), 0) << sim.Output();
}

// The settings' Test against the simulator: credentials are checked before anything else,
// and a request without parameters is answered with the box's status.
TEST_F(BoxSim, TheSettingsTestTellsReachedFromRefusedCredentials) {
  struct Case {
    std::string url, user, password;
    std::string said;  // the start of what Test says
  };
  const Case cases[] = {
      {sim->OpenUrl(), "", "", "reached (HTTP 200, "},
      {sim->DigestUrl(), BoxSimProcess::kUser, BoxSimProcess::kPassword, "reached (HTTP 200, "},
      {sim->DigestUrl(), BoxSimProcess::kUser, "wrong", "credentials refused (HTTP 401, "},
      {sim->DigestUrl(), "", "", "credentials refused (HTTP 401, "},
  };
  for (const Case& c : cases) {
    CLuventoBoxProbe probe;
    std::optional<CLuventoBoxProbe::Outcome> outcome;
    ASSERT_TRUE(probe.Start(c.url, c.user, c.password, [&](const auto& o) { outcome = o; }));
    for (int i = 0; i < 200 && !outcome; ++i) {
      pollfd fd{probe.CompletionFd(), POLLIN, 0};
      poll(&fd, 1, 50);
      probe.DispatchCompletions();
    }
    ASSERT_TRUE(outcome) << c.url;
    EXPECT_EQ(CLuventoBoxProbe::Describe(*outcome).rfind(c.said, 0), 0u)
        << c.url << " " << c.password << ": " << CLuventoBoxProbe::Describe(*outcome);
  }
}

TEST_F(BoxSim, PagesAndMethods) {
  struct Case {
    std::string target;
    long status;
    std::string contentType;
  };
  const Case cases[] = {
      {"", 200, "text/html"},
      {"state", 200, "application/json"},
      {"state?R=1", 200, "application/json"},
      {"nothing-here", 200, "text/plain"},  // a request without parameters: the box's status
      {"?Room=1&R=5&G=5&B=5&W=5", 200, "text/plain"},
      {"any/path?Room=1&R=6&G=6&B=6&W=6", 200, "text/plain"},
  };
  for (const Case& c : cases) {
    auto reply = HttpGet(sim->BaseUrl() + c.target);
    EXPECT_EQ(reply.status, c.status) << c.target;
    EXPECT_NE(reply.headers.find("Content-Type: " + c.contentType), std::string::npos) << c.target;
  }
  EXPECT_NE(HttpGet(sim->BaseUrl()).body.find("Luvento box simulator"), std::string::npos);
  EXPECT_EQ(State()["rooms"][1]["R"], 6);
}

TEST(BoxSimCommandLine, HelpErrorsAndSettings) {
  using testing_support::RunProgram;
  auto help = RunProgram(LUVENTO_BOX_SIM_PATH, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("luvento-box-sim [--port N] [--bind ADDRESS] [--config FILE]"), std::string::npos);

  auto password = RunProgram(LUVENTO_BOX_SIM_PATH, {"--port=0", "--password=s3cret-value"});
  EXPECT_EQ(password.exitCode, 1);
  EXPECT_NE(password.err.find("unknown option --password"), std::string::npos) << password.err;
  EXPECT_EQ(password.err.find("s3cret-value"), std::string::npos) << password.err;

  auto missing = RunProgram(LUVENTO_BOX_SIM_PATH, {"--config", "/nonexistent/sim.conf"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("cannot read the settings file"), std::string::npos) << missing.err;

  auto badBind = RunProgram(LUVENTO_BOX_SIM_PATH, {"--port", "0", "--bind", "localhost"},
                            {{"XDG_CONFIG_HOME", "/nonexistent"}});
  EXPECT_EQ(badBind.exitCode, 1);
  EXPECT_NE(badBind.err.find("not a numeric IPv4 or IPv6 address"), std::string::npos) << badBind.err;
}

TEST(BoxSimCommandLine, ASettingsFileItCannotUseStopsTheStart) {
  EXPECT_THROW(BoxSimProcess("user = installer\npasword = typo\n"), std::runtime_error);
}

}  // namespace
