// The control page's server on 127.0.0.1, reached with libcurl as a browser would reach
// it; the program's side is a listener on the project's packet road that answers as the
// editor's document does.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>

#include "EchoingProgramSide.h"
#include "ResidentMemory.h"
#include "TempDir.h"
#include "WebTestClient.h"
#include "model/LuventoDataPoint.h"
#include "suite/KelStationUserDb.h"
#include "suite/SuiteIds.h"
#include "web/KelWebServer.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// The users are hashed once for all tests: each slow hash takes a noticeable moment.
class WebServerPeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new TempDir;
    CKelStationUserDb db(folder->Path() / "users");
    ASSERT_EQ(db.Add("ann", "ann-secret", {suite::RIGHT_Edit}), S_OK);
    ASSERT_EQ(db.Add("viv", "viv-secret", {}), S_OK);
  }
  static void TearDownTestSuite() { delete folder; }

  void SetUp() override {
    channel = CKelLuventoProjectChannel::For(project);
    ASSERT_EQ(channel->ToProgram().Advise(program.Get(), &cookie), S_OK);
    settings.enabled = true;
    settings.port = 0;
  }
  void TearDown() override {
    if (server) server->Stop();
    channel->ToProgram().Unadvise(cookie);
  }

  HRESULT Start() {
    std::vector<CKelWebInstallation> installations = {
        {foyer,
         "Foyer",
         {{lightness, LuventoTypeLightness, "Lightness", 0, 100, true, Variant(100.0)},
          {red, LuventoTypeRed, "Red", 0, 100, false, Variant(0.0)}}}};
    server = std::make_unique<CKelWebServer>(
        project, settings, usersFile.empty() ? folder->Path() / "users" : usersFile, installations,
        [this](const std::string& text, bool error) {
          std::lock_guard lock(reportsMutex);
          reports.push_back({text, error});
        },
        clock ? *clock : SystemClock::Instance());
    server->SetOutsideReport([this](const std::string& text, bool error) {
      std::lock_guard lock(reportsMutex);
      reports.push_back({text, error});
      outside.push_back(text);
    });
    return server->Start();
  }
  std::string Url(const std::string& path) const { return server->Origin() + path; }
  // A certificate for 127.0.0.1 and ::1, trusted by the test's client.
  void UseCertificate(TempDir& tls) {
    const std::string cert = tls.File("cert.pem"), key = tls.File("key.pem");
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1,IP:::1 -keyout " +
        key + " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ::chmod(key.c_str(), 0600);
    settings.certFile = cert;
    settings.keyFile = key;
    caFile = cert;
  }
  WebReply LogIn(const std::string& user, const std::string& password, const std::string& from = {}) {
    WebCall call{"POST", Url("/api/login"), json{{"user", user}, {"password", password}}.dump(), server->Origin(), "",
                 caFile};
    call.from = from;
    return Web(call);
  }
  WebReply WriteLightness(const std::string& token, const std::string& origin, const GUID& point, double value) {
    json body = {{"writes", {{{"dataPoint", point.ToString36()}, {"value", value}}}}};
    return Web({"POST", Url("/api/write"), body.dump(), origin, token, caFile});
  }
  // The report lines so far that contain the text, with their colour.
  std::vector<std::pair<std::string, bool>> Reports(const std::string& text) {
    std::lock_guard lock(reportsMutex);
    std::vector<std::pair<std::string, bool>> found;
    for (const auto& r : reports)
      if (r.first.find(text) != std::string::npos) found.push_back(r);
    return found;
  }

  static TempDir* folder;
  GUID project = CoCreateGuid(), foyer = CoCreateGuid(), lightness = CoCreateGuid(), red = CoCreateGuid();
  ComPtr<EchoingProgramSide> program = MakeCom<EchoingProgramSide>(project);
  std::shared_ptr<CKelLuventoProjectChannel> channel;
  std::uint32_t cookie = 0;
  CKelWebSettings settings;
  std::filesystem::path usersFile;  // the suite's shared users when empty
  const IClock* clock = nullptr;    // the system's when none
  ManualClock manual;               // for the tests that move time by hand (clock = &manual)
  std::string caFile;
  std::unique_ptr<CKelWebServer> server;
  std::mutex reportsMutex;
  std::vector<std::pair<std::string, bool>> reports;
  std::vector<std::string> outside;  // the lines caused from outside, among `reports`
};

TempDir* WebServerPeer::folder = nullptr;

TEST_F(WebServerPeer, LogInGivesAStrictHttpOnlyCookieAndAWrongPasswordARedLineWithoutIt) {
  ASSERT_EQ(Start(), S_OK);
  WebReply wrong = LogIn("ann", "guess-one");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_TRUE(wrong.SessionCookie().empty());
  auto failed = Reports("failed log-in as \"ann\" from 127.0.0.1 (1 in a row)");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].second);
  EXPECT_TRUE(Reports("guess-one").empty());

  WebReply right = LogIn("ann", "ann-secret");
  ASSERT_EQ(right.status, 200);
  const std::string setCookie = right.Header("Set-Cookie");
  EXPECT_NE(setCookie.find("HttpOnly"), std::string::npos) << setCookie;
  EXPECT_NE(setCookie.find("SameSite=Strict"), std::string::npos) << setCookie;
  EXPECT_EQ(setCookie.find("Secure"), std::string::npos) << "plain HTTP on loopback";
  WebReply session = Web({"GET", Url("/api/session"), "", "", right.SessionCookie()});
  EXPECT_EQ(json::parse(session.body), (json{{"user", "ann"}, {"mayEdit", true}}));
  EXPECT_EQ(Web({"GET", Url("/api/session")}).status, 401);
  EXPECT_NE(Web({"GET", Url("/")}).Header("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
}

TEST_F(WebServerPeer, AWriteIsAVisualisationWriteAndNamesItsUser) {
  ASSERT_EQ(Start(), S_OK);
  const std::string token = LogIn("ann", "ann-secret").SessionCookie();
  WebReply reply = WriteLightness(token, server->Origin(), lightness, 40);
  EXPECT_EQ(reply.status, 202) << reply.body;
  for (int i = 0; i < 500 && program->Writes().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(program->Writes(), std::vector<std::string>{"40"});
  EXPECT_EQ(program->Targets(), std::vector<GUID>{lightness});
  auto lines = Reports("\"ann\" writes 40 to Foyer / Lightness");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].second);
}

// A write of several values is one request to the program, taken whole; once the program
// stops taking writes, the whole write is refused with a time to try again, and nothing of
// it reaches the program.
TEST_F(WebServerPeer, AWriteOfSeveralValuesIsTakenWholeOrRefusedWhole) {
  ASSERT_EQ(Start(), S_OK);
  const std::string token = LogIn("ann", "ann-secret").SessionCookie();
  const json three = {{"writes",
                       {{{"dataPoint", lightness.ToString36()}, {"value", 10}},
                        {{"dataPoint", lightness.ToString36()}, {"value", 20}},
                        {{"dataPoint", lightness.ToString36()}, {"value", 30}}}}};
  WebReply taken = Web({"POST", Url("/api/write"), three.dump(), server->Origin(), token, caFile});
  EXPECT_EQ(taken.status, 202) << taken.body;
  channel->ToProgram().WaitDelivered();
  EXPECT_EQ(program->CarrierSizes(), std::vector<std::int32_t>{3});
  EXPECT_EQ(program->Writes(), (std::vector<std::string>{"10", "20", "30"}));

  server->RefuseWrites();
  WebReply refused = Web({"POST", Url("/api/write"), three.dump(), server->Origin(), token, caFile});
  EXPECT_EQ(refused.status, 503) << refused.body;
  EXPECT_EQ(refused.Header("Retry-After"), std::to_string(CKelWebServer::kRetryAfterStopSeconds));
  channel->ToProgram().WaitDelivered();
  EXPECT_EQ(program->Writes().size(), 3u) << "nothing of the refused write";
  EXPECT_EQ(Reports("writes").size(), 3u) << "a refused write is not said as written";
}

TEST_F(WebServerPeer, RefusesWhatThePageWouldNotOfferAndChangesNothing) {
  ASSERT_EQ(Start(), S_OK);
  const std::string ann = LogIn("ann", "ann-secret").SessionCookie();
  const std::string viv = LogIn("viv", "viv-secret").SessionCookie();
  ASSERT_FALSE(ann.empty());
  ASSERT_FALSE(viv.empty());
  struct Case {
    const char* what;
    std::string token;
    std::string origin;
    GUID point;
    long status;
  } cases[] = {
      {"without the edit right", viv, server->Origin(), lightness, 403},
      {"from another origin", ann, "https://evil.example", lightness, 403},
      {"from another port", ann, "http://127.0.0.1:1", lightness, 403},
      {"without an origin", ann, "", lightness, 403},
      {"without a session", "", server->Origin(), lightness, 401},
      {"with a forged session", std::string(64, 'a'), server->Origin(), lightness, 401},
      {"to a data point that cannot be written", ann, server->Origin(), red, 403},
      {"to a data point of no installation", ann, server->Origin(), CoCreateGuid(), 404},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteLightness(c.token, c.origin, c.point, 5).status, c.status) << c.what;
  // A log-in from another site's page is a change too.
  EXPECT_EQ(Web({"POST", Url("/api/login"), R"({"user":"ann","password":"ann-secret"})", "https://evil.example"}).status,
            403);
  // A page of another name that resolves to this loopback port (DNS rebinding) names
  // itself in both Origin and Host.
  const std::string port = server->Origin().substr(server->Origin().rfind(':') + 1);
  for (const std::string name : {"evil.example", "127.evil.example"}) {
    WebCall rebound{"POST", Url("/api/login"), R"({"user":"ann","password":"ann-secret"})",
                    "http://" + name + ":" + port};
    rebound.host = name + ":" + port;
    EXPECT_EQ(Web(rebound).status, 403) << name;
  }
  // Whatever was refused never reached the program; a write that is let through follows it.
  EXPECT_EQ(WriteLightness(ann, server->Origin(), lightness, 7).status, 202);
  for (int i = 0; i < 500 && program->Writes().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(program->Writes(), std::vector<std::string>{"7"});
  EXPECT_FALSE(Reports("from another origin (\"https://evil.example\"").empty());
  // The refusals are caused from outside (traced in their own share), the write is not.
  std::lock_guard lock(reportsMutex);
  EXPECT_TRUE(std::any_of(outside.begin(), outside.end(),
                          [](const std::string& line) { return line.find("another origin") != std::string::npos; }));
  EXPECT_TRUE(std::none_of(outside.begin(), outside.end(),
                           [](const std::string& line) { return line.find("writes 7") != std::string::npos; }));
}

TEST_F(WebServerPeer, TheTenthFailedLogInInARowWaits) {
  ASSERT_EQ(Start(), S_OK);
  for (int i = 1; i <= CKelWebLoginThrottle::kFreeFailures; ++i) EXPECT_EQ(LogIn("ann", "wrong").status, 401) << i;
  WebReply tenth = LogIn("ann", "ann-secret");  // even the right password waits now
  EXPECT_EQ(tenth.status, 429);
  EXPECT_EQ(tenth.Header("Retry-After"), "1");
  EXPECT_EQ(Reports("failed log-in").size(), static_cast<std::size_t>(CKelWebLoginThrottle::kFreeFailures));
}

// Each endpoint takes a body of its own size at most, refused before it is kept: 1 MB
// log-ins from forty addresses leave the memory where it was.
TEST_F(WebServerPeer, ABodyBeyondItsEndpointsBoundIsRefusedBeforeItIsKept) {
  ASSERT_EQ(Start(), S_OK);
  const std::string ann = LogIn("ann", "ann-secret").SessionCookie();
  const std::string pad(5000, 'x');
  const std::string login = json{{"user", "ann"}, {"password", pad}}.dump();
  struct Case {
    const char* path;
    std::string body;
    long status;
    std::string says;
  } cases[] = {
      {"/api/login", login, 413,
       "to \"/api/login\" from 127.0.2.1 was refused: " + std::to_string(login.size()) + " bytes, at most 4096"},
      {"/api/write", json{{"writes", json::array()}, {"pad", std::string(70 * 1024, 'x')}}.dump(), 413,
       "at most 65536 bytes"},
      {"/api/logout", json{{"pad", pad}}.dump(), 413, "at most 1024 bytes"},
      {"/api/login", json{{"user", std::string(65, 'n')}, {"password", "p"}}.dump(), 400,
       "a user name of 65 bytes, at most 64"},
  };
  int source = 0;  // each from an address of its own: each is said in full
  for (const Case& c : cases) {
    WebCall call{"POST", Url(c.path), c.body, server->Origin(), ann};
    call.from = "127.0.2." + std::to_string(++source);
    EXPECT_EQ(Web(call).status, c.status) << c.path;
    EXPECT_EQ(Reports(c.says).size(), 1u) << c.says;
  }
  EXPECT_EQ(Web({"GET", Url("/api/session"), "", "", ann}).status, 200) << "still logged in";
  // Without a length, the body is cut off where it passes the bound.
  WebCall chunked{"POST", Url("/api/login"), login, server->Origin()};
  chunked.chunked = true;
  chunked.from = "127.0.2.9";
  EXPECT_NE(Web(chunked).status, 200);
  EXPECT_EQ(Reports("more than 4096 bytes").size(), 1u);

  const std::string huge = json{{"user", std::string(1024 * 1024, 'n')}, {"password", "p"}}.dump();
  const long before = ResidentKb();
  for (int round = 0; round < 3; ++round)
    for (int a = 1; a <= 40; ++a) {
      WebCall call{"POST", Url("/api/login"), huge, server->Origin()};
      call.from = "127.0.1." + std::to_string(a);
      EXPECT_NE(Web(call).status, 200);
    }
  if (kResidentMemoryTells) {
    EXPECT_LT(ResidentKb() - before, 16 * 1024) << "kilobytes grown";
  }
  EXPECT_TRUE(Reports("failed log-in").empty()) << "nothing reached the throttle or the hash";
}

// Many wrong passwords at once are counted as they arrive: only the free ones are
// checked. The real Ann, from an address that never failed, still logs in; the failed
// lines quote no name that is not a user (it may be a password typed into the wrong
// field), and such a name takes as long as a user's.
TEST_F(WebServerPeer, GuessingIsCountedOnArrivalAndLocksOutOnlyWhereItFailed) {
  ASSERT_EQ(Start(), S_OK);
  std::vector<std::future<long>> guesses;
  for (int i = 0; i < 30; ++i)
    guesses.push_back(std::async(std::launch::async, [this] { return LogIn("ann", "guess", "127.0.0.1").status; }));
  int checked = 0, refused = 0;
  for (auto& g : guesses) {
    const long status = g.get();
    checked += status == 401;
    refused += status == 429;
  }
  EXPECT_EQ(checked, CKelWebLoginThrottle::kFreeFailures);
  EXPECT_EQ(refused, 30 - CKelWebLoginThrottle::kFreeFailures);
  EXPECT_EQ(LogIn("ann", "ann-secret", "127.0.0.2").status, 200) << "Ann from elsewhere";

  auto timed = [this](const std::string& user) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LogIn(user, "wrong", "127.0.0.4").status, 401) << user;
    return std::chrono::steady_clock::now() - start;
  };
  std::chrono::steady_clock::duration known{}, unknown{};
  for (int i = 0; i < 3; ++i) {
    known += timed("viv");
    unknown += timed("my-Secret-1");
  }
  EXPECT_GT(unknown, known / 2) << "an unknown name is checked as long as a user's";
  EXPECT_EQ(Reports("failed log-in as an unknown name from 127.0.0.4").size(), 3u);
  EXPECT_TRUE(Reports("my-Secret-1").empty());
  EXPECT_EQ(Reports("failed log-in as \"viv\" from 127.0.0.4").size(), 3u);
}

// A user of the page spraying one password over many names from its address: its own
// good log-in in between does not clear what the address did.
TEST_F(WebServerPeer, SprayingOneAddressOverManyNamesWaits) {
  ASSERT_EQ(Start(), S_OK);
  const std::string sprayer = "127.0.0.3";
  for (int i = 0; i < CKelWebLoginThrottle::kFreeFailuresPerAddress; ++i) {
    if (i == 3) {
      EXPECT_EQ(LogIn("viv", "viv-secret", sprayer).status, 200);
    }
    EXPECT_EQ(LogIn("name" + std::to_string(i), "Summer2025", sprayer).status, 401) << i;
  }
  EXPECT_EQ(LogIn("ann", "Summer2025", sprayer).status, 429);
  EXPECT_EQ(LogIn("ann", "ann-secret", "127.0.0.5").status, 200) << "others are not held up";
}

// A flood of refused changes from one address is one line, then one count a minute; each
// other address is said on its own, and the program's own lines are not buried.
TEST_F(WebServerPeer, AFloodFromOutsideIsOneLineThenACountAMinute) {
  clock = &manual;
  ASSERT_EQ(Start(), S_OK);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(WriteLightness("", "https://evil.example", lightness, 1).status, 403);
  WebCall other{"POST", Url("/api/write"), "{}", "https://evil.example"};
  other.from = "127.0.0.2";
  EXPECT_EQ(Web(other).status, 403);
  EXPECT_EQ(Reports("from another origin").size(), 2u);
  EXPECT_EQ(Reports("127.0.0.2) was refused").size(), 1u);
  // A minute later the count is told, though the flood has stopped.
  manual.AdvanceMs(60000);
  const std::string count = "Web: 199 changes from another origin from 127.0.0.1 since the last such line";
  for (int i = 0; i < 250 && Reports(count).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Reports(count).size(), 1u);
  EXPECT_EQ(LogIn("ann", "ann-secret").status, 200);
  EXPECT_EQ(Reports("\"ann\" logged in from 127.0.0.1").size(), 1u);
}

// A connection from `from` to the server that starts a request and never ends its headers.
int SlowConnection(const std::string& from, int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{}, remote{};
  local.sin_family = remote.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
  remote.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    ::close(s);
    return -1;
  }
  const std::string start = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  (void)!::send(s, start.data(), start.size(), MSG_NOSIGNAL);
  return s;
}

// True when the server has closed the connection (bounded wait).
bool ClosedByServer(int s, int withinMs) {
  pollfd p{s, POLLIN, 0};
  if (::poll(&p, 1, withinMs) <= 0) return false;
  char byte;
  return ::recv(s, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Slow requests from a few addresses (a header line now and then, never the end) take no
// more than their addresses' share, are cut when their deadline passes however they
// trickle, and a logged-in user's page stays reachable all the while.
TEST_F(WebServerPeer, SlowRequestsTakeTheirShareAndAreCutAtTheirDeadline) {
  clock = &manual;
  ASSERT_EQ(Start(), S_OK);
  const std::string ann = LogIn("ann", "ann-secret").SessionCookie();
  const int port = std::stoi(server->Origin().substr(server->Origin().rfind(':') + 1));
  std::vector<int> taken;
  for (const std::string from : {"127.0.3.1", "127.0.3.2", "127.0.3.3"})
    for (std::size_t i = 0; i < CKelWebConnections::kPerSource + 8; ++i) {
      const int s = SlowConnection(from, port);
      ASSERT_GE(s, 0);
      if (i < CKelWebConnections::kPerSource) {
        taken.push_back(s);
        continue;
      }
      EXPECT_TRUE(ClosedByServer(s, 3000)) << from << " beyond its share";
      ::close(s);
    }
  for (int s : taken) EXPECT_FALSE(ClosedByServer(s, 0));
  EXPECT_EQ(Web({"GET", Url("/api/session"), "", "", ann}).status, 200);

  manual.AdvanceMs(CKelWebConnections::kHeaderDeadlineMs / 2);
  for (int s : taken) (void)!::send(s, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);  // trickling buys no time
  manual.AdvanceMs(CKelWebConnections::kHeaderDeadlineMs / 2 + 1);
  int cut = 0;
  for (int s : taken) {
    cut += ClosedByServer(s, 3000);
    ::close(s);
  }
  EXPECT_EQ(cut, static_cast<int>(taken.size()));
  EXPECT_EQ(Web({"GET", Url("/api/session"), "", "", ann}).status, 200);
  for (int i = 0; i < 250 && Reports("were not complete 10 s after they began").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the line follows the cut
  EXPECT_EQ(Reports("were not complete 10 s after they began").size(), 1u);
}

TEST_F(WebServerPeer, EveryOpenPageStartsWithTheProjectAndFollowsEveryChange) {
  ASSERT_EQ(Start(), S_OK);
  const std::string token = LogIn("viv", "viv-secret").SessionCookie();
  WebStream first(Url("/api/events"), token), second(Url("/api/events"), token);
  ASSERT_TRUE(first.WaitFor("event: snapshot"));
  ASSERT_TRUE(second.WaitFor("event: snapshot"));
  EXPECT_NE(first.Received().find("\"name\":\"Foyer\""), std::string::npos);
  // A change the program reports (a grid edit, a sequence step, an MQTT write's echo).
  program->Report(lightness, 1, suite::kStatusValue, Variant(25.0));
  const std::string change =
      "\"dataPoint\":\"" + lightness.ToString36() + "\",\"sent\":0,\"swatch\":\"#000000\",\"value\":25.0";
  EXPECT_TRUE(first.WaitFor(change)) << first.Received();
  EXPECT_TRUE(second.WaitFor(change)) << second.Received();
  server->SetAvailability(foyer, KelWebAvailability::NotAnswering, "[http://10.0.0.5/cmd]: Timeout was reached");
  EXPECT_TRUE(first.WaitFor("\"availability\":\"not answering\""));
  // A page that comes back starts with the project as it is now.
  WebStream later(Url("/api/events"), token);
  ASSERT_TRUE(later.WaitFor("event: snapshot"));
  EXPECT_NE(later.Received().find("\"value\":25.0"), std::string::npos);
  EXPECT_EQ(server->ListeningPages(), 3u);
}

// Waits (bounded) until the condition holds.
bool Eventually(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!holds() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return holds();
}

// A user removed ends that user's sessions and live pages; a user whose edit right is
// taken away only watches from then on. Both within a second, while the others go on.
TEST_F(WebServerPeer, AChangeOfTheUsersReachesTheirSessionsAndPages) {
  TempDir own;
  usersFile = own.Path() / "users";
  CKelStationUserDb db(usersFile);
  ASSERT_EQ(db.Add("anna", "anna-secret", {suite::RIGHT_Edit}), S_OK);
  ASSERT_EQ(db.Add("otto", "otto-secret", {suite::RIGHT_Edit}), S_OK);
  ASSERT_EQ(Start(), S_OK);
  const std::string anna = LogIn("anna", "anna-secret").SessionCookie();
  const std::string otto = LogIn("otto", "otto-secret").SessionCookie();
  WebStream annasPage(Url("/api/events"), anna);
  ASSERT_TRUE(annasPage.WaitFor("event: snapshot"));

  ASSERT_EQ(db.Remove("anna"), S_OK);
  EXPECT_TRUE(Eventually([&] { return Web({"GET", Url("/api/session"), "", "", anna}).status == 401; }));
  EXPECT_TRUE(Eventually([&] { return server->ListeningPages() == 0; })) << "her page's stream ended";
  EXPECT_EQ(WriteLightness(anna, server->Origin(), lightness, 42).status, 401);

  // The edit right taken away, the password kept.
  json users = json::parse(std::ifstream(usersFile));
  for (json& u : users["users"]) u["rights"] = json::array();
  std::ofstream(usersFile.string() + ".new") << users.dump();
  std::filesystem::rename(usersFile.string() + ".new", usersFile);
  EXPECT_TRUE(Eventually([&] { return WriteLightness(otto, server->Origin(), lightness, 42).status == 403; }));
  EXPECT_EQ(json::parse(Web({"GET", Url("/api/session"), "", "", otto}).body)["mayEdit"], false);
  EXPECT_EQ(Reports("\"anna\" writes").size(), 0u);
}

// One user opening page after page, or logging in again and again, takes nothing from the
// others: that user's own oldest session ends, and pages beyond the user's share wait.
TEST_F(WebServerPeer, OneUsersFloodOfPagesAndLogInsLeavesTheOthersAlone) {
  ASSERT_EQ(Start(), S_OK);
  const std::string ann = LogIn("ann", "ann-secret").SessionCookie();
  const std::string firstViv = LogIn("viv", "viv-secret").SessionCookie();
  std::vector<std::unique_ptr<WebStream>> vivsPages;
  for (std::size_t i = 0; i < CKelWebClients::kMaxPerUser; ++i)
    vivsPages.push_back(std::make_unique<WebStream>(Url("/api/events"), firstViv));
  for (auto& page : vivsPages) ASSERT_TRUE(page->WaitFor("event: snapshot"));
  EXPECT_EQ(Web({"GET", Url("/api/events"), "", "", firstViv}).status, 429);
  WebStream annsPage(Url("/api/events"), ann);
  EXPECT_TRUE(annsPage.WaitFor("event: snapshot")) << "the operator's page still gets live changes";
  for (auto& page : vivsPages) page->Leave();
  vivsPages.clear();

  for (std::size_t i = 0; i < CKelWebSessions::kMaxPerUser; ++i) ASSERT_EQ(LogIn("viv", "viv-secret").status, 200);
  EXPECT_EQ(Web({"GET", Url("/api/session"), "", "", firstViv}).status, 401) << "viv's own oldest ended";
  EXPECT_EQ(Web({"GET", Url("/api/session"), "", "", ann}).status, 200) << "never another user's";
}

TEST_F(WebServerPeer, AnInstallationAddedInTheEditorReachesTheOpenPages) {
  ASSERT_EQ(Start(), S_OK);
  const std::string token = LogIn("viv", "viv-secret").SessionCookie();
  WebStream page(Url("/api/events"), token);
  ASSERT_TRUE(page.WaitFor("event: snapshot"));
  const GUID stairs = CoCreateGuid(), stairsLightness = CoCreateGuid();
  server->SetInstallations(
      {{foyer, "Foyer", {{lightness, LuventoTypeLightness, "Lightness", 0, 100, true, Variant(100.0)}}},
       {stairs, "Stairs", {{stairsLightness, LuventoTypeLightness, "Lightness", 0, 100, true, Variant(0.0)}}}});
  EXPECT_TRUE(page.WaitFor("\"name\":\"Stairs\"")) << page.Received();
  // Writes to the new installation are accepted, to the one gone refused.
  const std::string ann = LogIn("ann", "ann-secret").SessionCookie();
  EXPECT_EQ(WriteLightness(ann, server->Origin(), stairsLightness, 10).status, 202);
  EXPECT_EQ(WriteLightness(ann, server->Origin(), red, 10).status, 404);
}

TEST_F(WebServerPeer, HttpsServesWithTheCertificateAndTheCookieIsSecure) {
  TempDir tls;
  UseCertificate(tls);
  settings.bindAddress = "127.0.0.1";
  ASSERT_EQ(Start(), S_OK);
  EXPECT_EQ(server->Origin().rfind("https://127.0.0.1:", 0), 0u);
  WebReply right = LogIn("ann", "ann-secret");
  ASSERT_EQ(right.status, 200);
  EXPECT_NE(right.Header("Set-Cookie").find("Secure"), std::string::npos);
  EXPECT_NE(right.Header("Strict-Transport-Security"), "");
}

// OpenSSL's client, allowed everything it knows, gets only TLS 1.2 or 1.3 with a key
// exchange that keeps recorded sessions sealed.
TEST_F(WebServerPeer, HttpsTakesOnlyTls12And13WithForwardSecrecy) {
  TempDir tls;
  UseCertificate(tls);
  settings.bindAddress = "127.0.0.1";
  ASSERT_EQ(Start(), S_OK);
  const std::string port = server->Origin().substr(server->Origin().rfind(':') + 1);
  struct Case {
    const char* options;
    bool accepted;
  } cases[] = {
      {"-tls1 -cipher DEFAULT@SECLEVEL=0", false},
      {"-tls1_1 -cipher DEFAULT@SECLEVEL=0", false},
      {"-tls1_2 -cipher AES128-SHA:AES256-GCM-SHA384@SECLEVEL=0", false},  // RSA key exchange
      {"-tls1_2 -cipher ECDHE-RSA-AES128-SHA@SECLEVEL=0", false},          // CBC with SHA-1
      {"-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", true},
      {"-tls1_3", true},
  };
  for (const Case& c : cases) {
    const std::string command =
        "timeout 10 openssl s_client -connect 127.0.0.1:" + port + " " + c.options + " </dev/null >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()) == 0, c.accepted) << c.options;
  }
}

// "::" is every address of the machine, the IPv4 ones too, and the start line says so.
TEST_F(WebServerPeer, TheAnyAddressServesIpv4AndIpv6) {
  TempDir tls;
  UseCertificate(tls);
  settings.bindAddress = "::";
  ASSERT_EQ(Start(), S_OK);
  EXPECT_EQ(Reports("(every IPv4 and IPv6 address of this machine)").size(), 1u);
  const std::string port = server->Origin().substr(server->Origin().rfind(':') + 1);
  for (const std::string host : {"127.0.0.1", "[::1]"}) {
    WebCall call{"GET", "https://" + host + ":" + port + "/"};
    call.caFile = caFile;
    EXPECT_EQ(Web(call).status, 200) << host;
  }
}

TEST_F(WebServerPeer, RefusesToStartWhereItWouldNotBeSafe) {
  TempDir tls;
  const std::string cert = tls.Write("cert.pem", "not used").string();
  const std::string key = tls.Write("key.pem", "not used").string();
  ::chmod(key.c_str(), 0644);
  struct Case {
    const char* address;
    std::string cert, key;
    const char* says;
  } cases[] = {
      {"0.0.0.0", "", "", "not served over plain HTTP on 0.0.0.0"},
      {"0.0.0.0", cert, key, "must not be readable by everyone"},
      {"0.0.0.0", cert, "", "needs both CertFile and KeyFile"},
  };
  for (const Case& c : cases) {
    settings.bindAddress = c.address;
    settings.certFile = c.cert;
    settings.keyFile = c.key;
    EXPECT_EQ(Start(), E_FAIL) << c.says;
    auto lines = Reports(c.says);
    ASSERT_EQ(lines.size(), 1u) << c.says;
    EXPECT_TRUE(lines[0].second);
  }
}

}  // namespace
