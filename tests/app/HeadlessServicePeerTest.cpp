// The editor run as a service: the real "KelLuventoEditor --headless" process on private
// hives, a real Eclipse Mosquitto broker and a real box server. A colour written through
// the broker reaches the box and comes back as retained state; SIGTERM (or SIGHUP) saves
// the project and releases its lock, promptly even while boxes never answer.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <thread>

#include "BoxServer.h"
#include "BoxSimProcess.h"
#include "DocTestSupport.h"
#include "EditorProcess.h"
#include "FullFileSystem.h"
#include "LoopbackBoxServer.h"
#include "MosquittoBroker.h"
#include "MqttTestClient.h"
#include "NatsCluster.h"
#include "ReadFile.h"
#include "ReadOnlyFolder.h"
#include "RecordingBoxHost.h"

extern char** environ;

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

class HeadlessService : public ::testing::Test {
 protected:
  void SetUp() override {
    project = suite.CreateProject("Hall");
    ASSERT_FALSE(project.IsNull());
    // The project file: one installation on the box server, connected at start.
    {
      CKelLuventoEditorDoc doc(host, host);
      doc.SetApplication(&suite.app);
      ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
      CLuventoInstallation& inst = *doc.GetInstallations().AddNew();
      inst.SetUrl(box.OpenUrl());
      inst.SetRoom(2);
      red = inst.GetDataPointByType(LuventoTypeRed)->GetGid();
      doc.SetConnectAtStart(true);
      doc.CloseDocument();
    }
    std::filesystem::create_directories(dir.Path() / "tmp");
    std::filesystem::create_directories(dir.Path() / "app" / "LuventoEditor" / "Sequences");
    dir.Write("machine.reg", "[Software\\Morvanti\\KelC\\KelStation\\Paths]\n\"Data\"=\"" + suite.data.Str() +
                                 "\"\n[Software\\Morvanti\\KelC\\Paths]\n\"Temp\"=\"" + (dir.Path() / "tmp").string() +
                                 "\"\n\"App\"=\"" + (dir.Path() / "app").string() +
                                 "\"\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\MQTT]\n\"Enabled\"=dword:00000001\n"
                                 "\"Host\"=\"127.0.0.1\"\n\"Port\"=dword:" +
                                 Hex(broker.Port()) + "\n");
  }

  static std::string Hex(int n) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(n));
    return text;
  }
  // Standard output into `out` (a file of the test's folder unless given).
  std::unique_ptr<EditorProcess> StartEditor(const std::vector<std::string>& args, std::filesystem::path out = {}) {
    return std::make_unique<EditorProcess>(
        HEADLESS_EDITOR, args,
        std::vector<std::string>{"KELC_USER_REG=" + (dir.Path() / "user.reg").string(),
                                 "KELC_MACHINE_REG=" + (dir.Path() / "machine.reg").string()},
        out.empty() ? dir.Path() / "out.txt" : out, dir.Path() / "err.txt");
  }
  std::vector<std::string> ServiceArgs() const { return {"--headless", "/LuventoEdit", project.ToRegistryString()}; }
  std::string Topic(const char* action) const {
    return "luvento/" + project.ToString36() + "/" + red.ToString36() + "/" + action;
  }
  std::string Publish(const char* action, const std::string& payload) {
    return RunTool({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(broker.Port()), "-q", "1", "-t",
                    Topic(action), "-m", payload});
  }
  // The service on this project, once it answers reads through the broker.
  void StartServing(MqttTestClient& observer, std::unique_ptr<EditorProcess>& editor) {
    editor = StartEditor(ServiceArgs());
    ASSERT_TRUE(editor->Started());
    ASSERT_TRUE(AnswersReads(observer)) << editor->Out() << editor->Err();
  }
  // A request before the gateway has subscribed is not kept by the broker: ask again until
  // the first read is answered (status 20), bounded.
  bool AnswersReads(MqttTestClient& observer) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      Publish("get", "");
      if (observer.WaitFor([](const auto& m) { return HasStatus(m, 20); }, 300ms)) return true;
    }
    return false;
  }
  static bool HasStatus(const std::vector<MqttTestClient::Message>& messages, int status) {
    for (const auto& m : messages)
      if (m.topic.ends_with("/state") && nlohmann::json::parse(m.payload, nullptr, false).value("status", 0) == status) return true;
    return false;
  }

  TempDir dir;
  SuiteRig suite{SystemClock::Instance()};
  RecordingBoxHost host;
  MosquittoBroker broker;
  BoxServer box;
  GUID project;
  GUID red;
};

TEST_F(HeadlessService, RedThroughTheBrokerReachesTheBoxAndSigtermSavesAndUnlocks) {
  MqttTestClient observer(broker.Port(), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  observer.Subscribe(Topic("state"));
  const std::string connection = "luvento/" + project.ToString36() + "/connection";
  observer.Subscribe(connection);
  ASSERT_TRUE(observer.WaitSubscribed());

  std::unique_ptr<EditorProcess> editor;
  ASSERT_NO_FATAL_FAILURE(StartServing(observer, editor));

  const std::size_t mark = box.Mark();
  Publish("set", "80");
  ASSERT_TRUE(observer.WaitFor([](const auto& m) { return HasStatus(m, 192); })) << editor->Out();
  std::vector<AccessLogLine> lines = box.LinesSince(mark, 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().Query(), "Room=2&R=80&G=0&B=0&W=0");
  EXPECT_EQ(lines.back().request.rfind("GET ", 0), 0u);

  // What a late subscriber finds is the echo, retained.
  std::string retained = RunTool({"mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(broker.Port()), "-t",
                                  Topic("state"), "-C", "1", "-W", "10"});
  auto state = nlohmann::json::parse(retained, nullptr, false);
  EXPECT_EQ(state.value("status", 0), 192) << retained;
  EXPECT_EQ(state["value"], 80.0) << retained;

  // A read now is answered with the value the box has.
  const std::size_t before = observer.Messages().size();
  Publish("get", "");
  ASSERT_TRUE(observer.WaitFor([&](const auto& m) {
    return m.size() > before && m.back().topic == Topic("state") && nlohmann::json::parse(m.back().payload, nullptr, false).value("status", 0) == 20;
  }));

  editor->Signal(SIGTERM);
  EXPECT_EQ(editor->WaitExit(), std::optional<int>(0)) << editor->Out() << editor->Err();
  // The gateway's reports from its own threads were printed by the service loop.
  EXPECT_NE(editor->Out().find("System: MQTT: connected to"), std::string::npos) << editor->Out();

  // The project's close went out before the gateway left: the last word is "not connected".
  EXPECT_TRUE(observer.WaitFor([&](const auto& m) {
    auto last = std::find_if(m.rbegin(), m.rend(), [&](const auto& x) { return x.topic == connection; });
    return last != m.rend() && nlohmann::json::parse(last->payload, nullptr, false).value("state", 0) == 2;
  }));

  // Lock released, and the value written through the broker was saved with the project.
  CKelLuventoEditorDoc doc(host, host);
  doc.SetApplication(&suite.app);
  ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
  ASSERT_EQ(doc.GetInstallations().GetCount(), 1);
  EXPECT_EQ(doc.GetInstallations().GetAt(0)->GetDataPointByType(LuventoTypeRed)->GetValue(), 80.0);
  doc.CloseDocument();
}

// Writes that wait behind a slow box reach it in the order they were made, newest of a
// kind winning: a colour written after a colour temperature is what the box shows last,
// and what the service last published for it.
TEST_F(HeadlessService, TheBoxEndsWithTheLastWriteAndTheStateSaysSo) {
  auto held = LoopbackBoxServer::Holding();
  GUID temperature;
  {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
    CLuventoInstallation& inst = *doc.GetInstallations().GetAt(0);
    inst.SetUrl(held.Url());
    temperature = inst.GetDataPointByType(LuventoTypeColorTemperature)->GetGid();
    doc.CloseDocument();
  }
  const std::string prefix = "luvento/" + project.ToString36() + "/";
  MqttTestClient observer(broker.Port(), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  observer.Subscribe(prefix + "+/state");
  ASSERT_TRUE(observer.WaitSubscribed());
  std::unique_ptr<EditorProcess> editor;
  ASSERT_NO_FATAL_FAILURE(StartServing(observer, editor));

  Publish("set", "100");
  ASSERT_TRUE(held.WaitForRequests(1));
  Publish("set", "50");
  RunTool({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(broker.Port()), "-q", "1", "-t",
           prefix + temperature.ToString36() + "/set", "-m", "3000"});
  Publish("set", "0");
  // A read is answered after the writes before it: red holds 0 once all three are queued.
  const auto redIs = [&](double value, int status, std::size_t from) {
    return [=, this](const std::vector<MqttTestClient::Message>& m) {
      return std::any_of(m.begin() + static_cast<long>(std::min(from, m.size())), m.end(), [&](const auto& x) {
        const auto j = nlohmann::json::parse(x.payload, nullptr, false);
        return x.topic == Topic("state") && j.value("status", 0) == status && j.value("value", -1.0) == value;
      });
    };
  };
  const std::size_t queued = observer.Messages().size();
  Publish("get", "");
  ASSERT_TRUE(observer.WaitFor(redIs(0, 20, queued))) << editor->Out();
  held.Release(10);
  ASSERT_TRUE(held.WaitForRequests(3));
  ASSERT_TRUE(observer.WaitFor(redIs(0, 192, queued))) << editor->Out();

  EXPECT_EQ(held.Targets(), (std::vector<std::string>{"/box?Room=2&R=100&G=0&B=0&W=0", "/box?Room=2&TK=3000",
                                                      "/box?Room=2&R=0&G=0&B=0&W=0"}));
  // The last acknowledged state of the two is red's: the box shows a colour, not a temperature.
  const auto messages = observer.Messages();
  auto last = std::find_if(messages.rbegin(), messages.rend(), [&](const auto& x) {
    return (x.topic == Topic("state") || x.topic == prefix + temperature.ToString36() + "/state") &&
           nlohmann::json::parse(x.payload, nullptr, false).value("status", 0) == 192;
  });
  ASSERT_NE(last, messages.rend());
  EXPECT_EQ(last->topic, Topic("state")) << last->payload;
  editor->Signal(SIGTERM);
  EXPECT_EQ(editor->WaitExit(), std::optional<int>(0)) << editor->Out() << editor->Err();
}

TEST_F(HeadlessService, StopSignalsEndItPromptlyWhileBoxesNeverAnswer) {
  for (int signal : {SIGTERM, SIGHUP}) {
    // Every installation of the project on a box that accepts and never answers.
    auto silent = LoopbackBoxServer::Holding();
    {
      CKelLuventoEditorDoc doc(host, host);
      doc.SetApplication(&suite.app);
      ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
      doc.GetInstallations().GetAt(0)->SetUrl(silent.Url());
      for (int i = doc.GetInstallations().GetCount(); i < 4; ++i) doc.GetInstallations().AddNew()->SetUrl(silent.Url());
      doc.CloseDocument();
    }
    MqttTestClient observer(broker.Port(), "observer");
    ASSERT_TRUE(observer.WaitConnected());
    observer.Subscribe(Topic("state"));
    ASSERT_TRUE(observer.WaitSubscribed());
    std::unique_ptr<EditorProcess> editor;
    ASSERT_NO_FATAL_FAILURE(StartServing(observer, editor));

    const double value = signal == SIGTERM ? 61 : 62;
    Publish("set", std::to_string(static_cast<int>(value)));
    ASSERT_TRUE(silent.WaitForRequests(1)) << "the write reached the silent box";
    const auto signalled = std::chrono::steady_clock::now();
    editor->Signal(signal);
    EXPECT_EQ(editor->WaitExit(5s), std::optional<int>(0)) << signal << editor->Out() << editor->Err();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 2s) << signal;
    const std::vector<MqttTestClient::Message> messages = observer.Messages();
    EXPECT_FALSE(std::any_of(messages.begin(), messages.end(), [&](const MqttTestClient::Message& m) {
      const auto j = nlohmann::json::parse(m.payload, nullptr, false);
      return j.value("status", 0) == 192 && j.contains("value") && j["value"] == value;
    })) << "a request that never completed is never echoed";

    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK) << "the lock is free";
    EXPECT_EQ(doc.GetInstallations().GetAt(0)->GetDataPointByType(LuventoTypeRed)->GetValue(), value) << signal;
    doc.CloseDocument();
  }
}

TEST_F(HeadlessService, RefusesToRunWithoutAProjectOrOnALockedOne) {
  {
    auto editor = StartEditor({"--headless", "/LuventoEdit"});
    ASSERT_TRUE(editor->Started());
    EXPECT_EQ(editor->WaitExit(), std::optional<int>(1));
    EXPECT_NE(editor->Err().find("project identifier"), std::string::npos) << editor->Err();
  }
  CKelLuventoEditorDoc holder(host, host);
  holder.SetApplication(&suite.app);
  ASSERT_EQ(holder.OpenProjectAtStart(project), S_OK);
  auto editor = StartEditor(ServiceArgs());
  ASSERT_TRUE(editor->Started());
  EXPECT_EQ(editor->WaitExit(), std::optional<int>(1));
  EXPECT_NE(editor->Out().find("Current project is locked!"), std::string::npos) << editor->Out();
  EXPECT_NE(editor->Err().find("cannot be opened"), std::string::npos) << editor->Err();
  holder.CloseDocument();
}

}  // namespace

// Whether some process holds a flock on the file, from /proc/locks.
static bool HoldsFlock(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  std::ifstream locks("/proc/locks");
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
  return false;
}

namespace {
// Runs the service until it has started or ended by itself, stops it when it started,
// and expects a failure status with a red line holding `failure` and the system's
// `cause`; a folder that cannot be written is never reported as a locked project.
// `started` runs at once after the process is spawned.
void ExpectServiceFailsNamingTheCause(const std::function<std::unique_ptr<EditorProcess>()>& start,
                                      const std::string& failure, const std::string& cause,
                                      const std::function<void()>& started = {}) {
  auto editor = start();
  if (started) started();
  ASSERT_TRUE(editor->Started());
  std::optional<int> status;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!status && editor->Out().find("Running without windows") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    status = editor->WaitExit(20ms);  // polling the child, not timing anything
  if (!status) {
    editor->Signal(SIGTERM);
    status = editor->WaitExit();
  }
  const std::string said = editor->Out() + editor->Err();
  EXPECT_EQ(status, std::optional<int>(1)) << said;
  const std::size_t line = said.find(failure);
  ASSERT_NE(line, std::string::npos) << said;
  EXPECT_NE(said.substr(line, said.find('\n', line) - line).find(cause), std::string::npos) << said;
  EXPECT_EQ(said.find("Current project is locked!"), std::string::npos) << said;
}
}  // namespace

// The project folder full at the stop: the service says why in a red line, in the
// system's words, and ends with a failure status instead of 0.
TEST_F(HeadlessService, AStopWhoseSaveFailsEndsWithAFailureStatus) {
  const std::filesystem::path folder = suite.data.Path() / "Projects" / project.ToString36();
  FullFileSystem full(folder);
  // The limit, where it is the way, stays with the editor only.
  ExpectServiceFailsNamingTheCause(
      [&] { return StartEditor(ServiceArgs()); },
      "System: Error: The project could not be saved to '" + (folder / "KelLuventoData.xml").string() + "'",
      full.Mounted() ? "No space left on device" : "File too large", [&] { full.LiftLimit(); });
}

// A data folder that cannot be written is no locked project: the service says what the
// system said and ends with a failure status. A station's folder used before holds its
// trace folder, and the project's lock is the first write refused (a read-only file
// system) or the save (a folder without write permission); a folder never used cannot
// take its trace folder.
TEST_F(HeadlessService, AReadOnlyDataFolderIsNamedAsSuchNotAsLocked) {
  const std::filesystem::path trace = suite.data.Path() / "Trace";
  struct Case {
    const char* what;
    bool traceFolder;
    std::string failure;
  };
  const Case cases[] = {
      {"used before", true, "System: Error: The project could not be"},
      {"never used", false, "The trace folder of the suite cannot be prepared: " + trace.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(trace);
    if (c.traceFolder) std::filesystem::create_directory(trace);
    ReadOnlyFolder readOnly(suite.data.Path());
    if (!readOnly.Holds()) GTEST_SKIP() << "no read-only folder on this machine: " << readOnly.Problem();
    ExpectServiceFailsNamingTheCause([&] { return StartEditor(ServiceArgs()); }, c.failure, readOnly.Cause());
  }
}

// Standard output that does not take lines (a pipe whose reader has ended, a full
// device) does not end the service, with or without the broker: a write through the
// broker still reaches the box, a stop saves the project and exits 0, and the trace says
// that standard output lost lines.
TEST_F(HeadlessService, StandardOutputThatClosesOrFillsDoesNotStopTheService) {
  struct Case {
    bool closedPipe;  // else /dev/full
    bool broker;
  };
  const std::string machine = ReadFile(dir.Path() / "machine.reg");
  const std::filesystem::path folder = suite.data.Path() / "Projects" / project.ToString36();
  double value = 60;
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(std::string(c.closedPipe ? "closed pipe" : "full device") + (c.broker ? ", broker" : ""));
    std::string settings = machine;
    if (!c.broker) settings.replace(settings.find("\"Enabled\"=dword:00000001"), 24, "\"Enabled\"=dword:00000000");
    dir.Write("machine.reg", settings);
    std::filesystem::remove_all(suite.data.Path() / "Trace");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);  // nobody will read
    const std::filesystem::path output = c.closedPipe ? "/dev/fd/" + std::to_string(ends[1]) : "/dev/full";
    auto editor = StartEditor(ServiceArgs(), output);
    close(ends[1]);
    ASSERT_TRUE(editor->Started());
    if (c.broker) {
      MqttTestClient observer(broker.Port(), "observer");
      ASSERT_TRUE(observer.WaitConnected());
      observer.Subscribe(Topic("state"));
      ASSERT_TRUE(observer.WaitSubscribed());
      ASSERT_TRUE(AnswersReads(observer)) << editor->Err();
      value += 10;
      const std::size_t mark = box.Mark();
      Publish("set", std::to_string(static_cast<int>(value)));
      ASSERT_TRUE(observer.WaitFor([](const auto& m) { return HasStatus(m, 192); })) << editor->Err();
      EXPECT_FALSE(box.LinesSince(mark, 1).empty());
    } else {
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (!HoldsFlock(folder / ".lock") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);  // polling the child's start, not timing anything
    }
    editor->Signal(SIGTERM);
    EXPECT_EQ(editor->WaitExit(), std::optional<int>(0)) << editor->Err();

    std::string trace;
    for (const auto& file : std::filesystem::directory_iterator(suite.data.Path() / "Trace")) trace += ReadFile(file.path());
    EXPECT_NE(trace.find(std::string("Standard output cannot be written (") +
                         (c.closedPipe ? "Broken pipe" : "No space left on device") + ")"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("Standard output: "), std::string::npos) << "the count at the end: " << trace;
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
    if (c.broker) {
      EXPECT_EQ(doc.GetInstallations().GetAt(0)->GetDataPointByType(LuventoTypeRed)->GetValue(), value);
    }
    doc.CloseDocument();
  }
}

namespace {
// The VALUE the project file holds for a data point; nothing when it is not there.
std::optional<double> SavedValue(const std::filesystem::path& file, const GUID& dataPoint) {
  const std::string text = ReadFile(file);
  const std::size_t at = text.find("GID=\"" + dataPoint.ToString36() + "\" VLTYPE=");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t value = text.find("VALUE=\"", at);
  if (value == std::string::npos) return std::nullopt;
  return std::stod(text.substr(value + 7));
}
}  // namespace

// A value the service acknowledged survives a kill at any moment: writes flow through the
// broker, each one waited for until acknowledged; SIGKILL at 30 random moments. After each
// kill the file holds the last value acknowledged at least 1.5 s before it (or a later
// one), and the restarted service answers a read with what the file holds.
TEST_F(HeadlessService, AcknowledgedValuesSurviveAKillAtAnyMoment) {
  const std::filesystem::path file = suite.data.Path() / "Projects" / project.ToString36() / "KelLuventoData.xml";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> runMs(200, 2500);
  MqttTestClient observer(broker.Port(), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  observer.Subscribe(Topic("state"));
  ASSERT_TRUE(observer.WaitSubscribed());
  MqttTestClient writer(broker.Port(), "writer");
  ASSERT_TRUE(writer.WaitConnected());
  const auto stateIs = [&](int status, double value, std::size_t from) {
    return [=, this](const std::vector<MqttTestClient::Message>& m) {
      return std::any_of(m.begin() + static_cast<long>(std::min(from, m.size())), m.end(), [&](const auto& x) {
        const auto j = nlohmann::json::parse(x.payload, nullptr, false);
        return x.topic == Topic("state") && j.value("status", 0) == status &&
               std::abs(j.value("value", -1.0) - value) < 0.0005;
      });
    };
  };
  using Clock = std::chrono::steady_clock;
  int written = 0;  // the values are written * 0.01, rising
  std::optional<double> onDisk = SavedValue(file, red);
  ASSERT_TRUE(onDisk);
  for (int round = 0; round <= 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::unique_ptr<EditorProcess> editor;
    ASSERT_NO_FATAL_FAILURE(StartServing(observer, editor));
    // What the file holds is what a read answers.
    const std::size_t beforeRead = observer.Messages().size();
    Publish("get", "");
    EXPECT_TRUE(observer.WaitFor(stateIs(20, *onDisk, beforeRead))) << *onDisk << editor->Out();
    if (round == 30) break;

    std::optional<double> safe;  // the last value acknowledged at least 1.5 s before the kill
    std::vector<std::pair<Clock::time_point, double>> acknowledged;
    const Clock::time_point killAt = Clock::now() + std::chrono::milliseconds(runMs(random));
    while (Clock::now() < killAt) {
      const double value = ++written * 0.01;
      char payload[32];
      std::snprintf(payload, sizeof payload, "%.2f", value);
      const std::size_t mark = observer.Messages().size();
      ASSERT_TRUE(writer.Publish(Topic("set"), payload));
      ASSERT_TRUE(observer.WaitFor(stateIs(192, value, mark))) << payload << editor->Out();
      acknowledged.emplace_back(Clock::now(), value);
    }
    editor->Signal(SIGKILL);
    const Clock::time_point killed = Clock::now();
    EXPECT_EQ(editor->WaitExit(), std::nullopt) << "ended by the signal";
    for (const auto& [at, value] : acknowledged)
      if (at + 1500ms <= killed) safe = value;
    onDisk = SavedValue(file, red);
    ASSERT_TRUE(onDisk) << ReadFile(file);
    if (safe) {
      EXPECT_GE(*onDisk + 0.0005, *safe) << "acknowledged 1.5 s before the kill, lost";
    }
    EXPECT_LE(*onDisk, written * 0.01 + 0.0005);
  }
}

// A stop loses no write: lightness writes to 200 installations are published through the
// broker while the service gets SIGTERM. Every write the service echoed before the stop is
// in the file that stop saved; the ones it had not taken wait with the broker (its session
// is kept) and are carried out after the restart. In the end the file holds every write.
TEST_F(HeadlessService, WritesPublishedDuringAStopAreAllCarriedOut) {
  LoopbackBoxServer boxes = LoopbackBoxServer::AnsweringAfter(0ms);
  constexpr int kInstallations = 200;
  std::vector<GUID> lightness;
  {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
    for (int i = 0; i < kInstallations; ++i) {
      CLuventoInstallation& inst = *doc.GetInstallations().AddNew();
      inst.SetUrl(boxes.Url(i));
      lightness.push_back(inst.GetDataPointByType(LuventoTypeLightness)->GetGid());
    }
    ASSERT_EQ(doc.CloseDocument(), S_OK);
  }
  const std::filesystem::path file = suite.data.Path() / "Projects" / project.ToString36() / "KelLuventoData.xml";
  const auto topic = [&](const GUID& point, const char* action) {
    return "luvento/" + project.ToString36() + "/" + point.ToString36() + "/" + action;
  };
  const auto written = [](int i) { return double(1 + i % 99); };
  MqttTestClient observer(broker.Port(), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  // The lightness states only: the service publishes every data point's state at its start.
  observer.Subscribe(Topic("state"));
  for (const GUID& point : lightness) observer.Subscribe(topic(point, "state"));
  ASSERT_TRUE(observer.WaitSubscribed());
  // The data points whose write the service echoed (the box took it) since `from`.
  const auto echoed = [&](const std::vector<MqttTestClient::Message>& messages, std::size_t from) {
    std::map<std::string, double> out;
    for (std::size_t m = from; m < messages.size(); ++m) {
      const auto j = nlohmann::json::parse(messages[m].payload, nullptr, false);
      if (j.value("status", 0) == 192 && j.contains("value") && j["value"].is_number())
        out[messages[m].topic] = j["value"].get<double>();
    }
    return out;
  };

  std::unique_ptr<EditorProcess> editor;
  ASSERT_NO_FATAL_FAILURE(StartServing(observer, editor));
  MqttTestClient writer(broker.Port(), "writer");
  ASSERT_TRUE(writer.WaitConnected());
  const std::size_t beforeStop = observer.Messages().size();
  for (int i = 0; i < kInstallations; ++i) {
    if (i == kInstallations / 2) {
      // The stop comes while the writes stream in: once the service has carried out some.
      EXPECT_TRUE(observer.WaitFor([&](const auto& messages) {
        const std::map<std::string, double> now = echoed(messages, beforeStop);
        return std::any_of(lightness.begin(), lightness.end(), [&](const GUID& point) {
          auto echo = now.find(topic(point, "state"));
          return echo != now.end() && echo->second > 0;
        });
      }));
      editor->Signal(SIGTERM);
    }
    ASSERT_TRUE(writer.Publish(topic(lightness[i], "set"), std::to_string(1 + i % 99)));
  }
  ASSERT_TRUE(writer.WaitAcknowledged());
  ASSERT_EQ(editor->WaitExit(), 0) << editor->Out() << editor->Err();
  const std::map<std::string, double> echoedBeforeStop = echoed(observer.Messages(), beforeStop);
  std::vector<int> notYet;
  std::size_t echoedWrites = 0;
  for (int i = 0; i < kInstallations; ++i) {
    const std::optional<double> saved = SavedValue(file, lightness[i]);
    ASSERT_TRUE(saved);
    if (auto echo = echoedBeforeStop.find(topic(lightness[i], "state"));
        echo != echoedBeforeStop.end() && echo->second == written(i)) {
      ++echoedWrites;
      EXPECT_EQ(*saved, written(i)) << "installation " << i << ": echoed before the stop, not saved";
    }
    if (*saved != written(i)) notYet.push_back(i);
  }
  std::printf("before the stop: %zu echoed, %zu saved; %zu left with the broker\n", echoedWrites,
              kInstallations - notYet.size(), notYet.size());

  // The rest was left with the broker: the restarted service carries it out at the boxes.
  const std::size_t requestsBefore = boxes.Requests();
  ASSERT_NO_FATAL_FAILURE(StartServing(observer, editor));
  EXPECT_TRUE(boxes.WaitForRequests(requestsBefore + notYet.size(), 20s))
      << boxes.Requests() - requestsBefore << " of " << notYet.size() << " writes carried out after the restart\n"
      << editor->Out();
  const std::vector<std::string> targets = boxes.Targets();
  for (int i : notYet)
    EXPECT_NE(std::find(targets.begin(), targets.end(),
                        "/box/" + std::to_string(i) + "?Room=0&Lightness=" + std::to_string(1 + i % 99)),
              targets.end())
        << "installation " << i;
  editor->Signal(SIGTERM);
  ASSERT_EQ(editor->WaitExit(), 0) << editor->Err();
  for (int i = 0; i < kInstallations; ++i)
    EXPECT_EQ(SavedValue(file, lightness[i]), written(i)) << "installation " << i;
}

// A project file the service cannot load ends it with status 1 and the reason; the file
// stays as it was, where it was, and no empty project takes its place.
TEST_F(HeadlessService, AProjectFileThatDoesNotLoadEndsTheServiceAndStaysInPlace) {
  const std::filesystem::path folder = suite.data.Path() / "Projects" / project.ToString36();
  const std::filesystem::path file = folder / "KelLuventoData.xml";
  const std::string good = ReadFile(file);
  dir.Write("machine.reg", ReadFile(dir.Path() / "machine.reg") +
                               "[Software\\Morvanti\\KelC\\KelLuventoEditor\\Luvento Settings]\n"
                               "\"MaxProjectFileSizeMB\"=dword:00000001\n");
  dir.Write("other.xml", good);
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"over the size limit",
       [&] {
         std::ofstream(file) << good.substr(0, good.size() - 12) << "<!--" << std::string(1200000, 'x') << "-->"
                             << good.substr(good.size() - 12);
       },
       "larger than the limit"},
      {"damaged", [&] { std::ofstream(file) << "<PVPROJECT><LUVENTO>"; }, "Error Description"},
      {"a link to another project's file",
       [&] {
         std::filesystem::remove(file);
         std::filesystem::create_symlink(dir.Path() / "other.xml", file);
       },
       "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    c.make();
    const bool link = std::filesystem::is_symlink(file);
    const std::string before = link ? std::string() : ReadFile(file);
    auto editor = StartEditor(ServiceArgs());
    ASSERT_TRUE(editor->Started());
    EXPECT_EQ(editor->WaitExit(), std::optional<int>(1)) << editor->Out() << editor->Err();
    EXPECT_NE(editor->Err().find(c.reason), std::string::npos) << editor->Err();
    EXPECT_NE(editor->Out().find("it is left in place and the service ends"), std::string::npos) << editor->Out();
    EXPECT_EQ(std::filesystem::is_symlink(file), link);
    if (!link) {
      EXPECT_EQ(ReadFile(file), before);
    }
    EXPECT_EQ(ReadFile(dir.Path() / "other.xml"), good) << "the linked file is untouched";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      EXPECT_FALSE(entry.path().filename().string().starts_with("KelLuventoData.xml.damaged-")) << entry.path();
  }
  std::filesystem::remove(file);
  std::ofstream(file) << good;
}

// A damaged settings file is told once on standard output and once in the suite's trace,
// with the copy the service kept of it before it wrote the file again.
TEST_F(HeadlessService, ASettingsProblemReachesTheTraceOnce) {
  dir.Write("user.reg",
            "REGEDIT4\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\Luvento Settings]\n"
            "this line is no value\n");
  std::filesystem::remove_all(suite.data.Path() / "Trace");
  auto editor = StartEditor(ServiceArgs());
  ASSERT_TRUE(editor->Started());
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (editor->Out().find("Running without windows") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);  // polling the child's output, not timing anything
  editor->Signal(SIGTERM);
  EXPECT_EQ(editor->WaitExit(), std::optional<int>(0)) << editor->Out() << editor->Err();

  std::string trace;
  for (const auto& file : std::filesystem::directory_iterator(suite.data.Path() / "Trace"))
    trace += ReadFile(file.path());
  const auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const std::string file = (dir.Path() / "user.reg").string();
  for (const std::string& what :
       {"The settings file " + file + " is damaged (line 3", "The damaged settings file " + file + " was kept as "}) {
    EXPECT_EQ(count(editor->Out(), what), 1u) << what << "\n" << editor->Out();
    EXPECT_EQ(count(trace, what), 1u) << what << "\n" << trace;
  }
}

// What a killed process left in the project folder (an archive text file outside the
// ZIP, the ZIP writer's and the project writer's temporary files) is taken in or removed
// by the next start, not only by the periodic check.
TEST_F(HeadlessService, AKilledProcesssLeftoversAreGoneAfterTheNextStart) {
  const std::filesystem::path folder = suite.data.Path() / "Projects" / project.ToString36();
  std::ofstream(folder / "LuventoArc250101120000.txt") << "1;01.01.2025 12:00:00;left behind\n";
  std::ofstream(folder / "LuventoMessages.zip.Ab12Cd") << "half a zip";
  std::ofstream(folder / ".KelLuventoData.xml.Xy34Zw") << "half a project";
  auto editor = StartEditor(ServiceArgs());
  ASSERT_TRUE(editor->Started());
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (editor->Out().find("Running without windows") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);  // polling the child's output, not timing anything
  for (const char* name : {"LuventoArc250101120000.txt", "LuventoMessages.zip.Ab12Cd", ".KelLuventoData.xml.Xy34Zw"})
    EXPECT_FALSE(std::filesystem::exists(folder / name)) << name << editor->Out();
  EXPECT_TRUE(std::filesystem::exists(folder / "LuventoMessages.zip")) << "the text file was taken in";
  editor->Signal(SIGTERM);
  EXPECT_EQ(editor->WaitExit(), std::optional<int>(0)) << editor->Out() << editor->Err();
}

// The windowed editor (offscreen) on SIGTERM closes as a quit does: the project saved
// with its values and its report copy, the lock free, exit status 0.
TEST_F(HeadlessService, SigtermToTheWindowedEditorSavesUnlocksAndExitsCleanly) {
  const std::filesystem::path folder = suite.data.Path() / "Projects" / project.ToString36();
  {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
    doc.GetInstallations().GetAt(0)->GetDataPointByType(LuventoTypeRed)->SetValue(55.5);
    doc.SetConnectAtStart(false);
    doc.CloseDocument();
  }
  std::filesystem::remove(folder / "LuventoReport.xml");
  auto editor = std::make_unique<EditorProcess>(
      HEADLESS_EDITOR, std::vector<std::string>{"/UserEdit", project.ToRegistryString()},
      std::vector<std::string>{"KELC_USER_REG=" + (dir.Path() / "user.reg").string(),
                               "KELC_MACHINE_REG=" + (dir.Path() / "machine.reg").string(),
                               "QT_QPA_PLATFORM=offscreen", "QTWEBENGINE_DISABLE_SANDBOX=1"},
      dir.Path() / "out.txt", dir.Path() / "err.txt");
  ASSERT_TRUE(editor->Started());
  // Up once it holds the project's lock (bounded); looked up in the kernel's lock list,
  // so that the look never takes the lock the editor is about to take.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  bool locked = false;
  while (!(locked = HoldsFlock(folder / ".lock")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);  // polling the child's start, not timing anything
  ASSERT_TRUE(locked) << editor->Err();
  editor->Signal(SIGTERM);
  EXPECT_EQ(editor->WaitExit(30s), std::optional<int>(0)) << editor->Err();

  EXPECT_TRUE(std::filesystem::exists(folder / "LuventoReport.xml")) << "the close saved";
  CKelLuventoEditorDoc doc(host, host);
  doc.SetApplication(&suite.app);
  ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK) << "the lock is free";
  ASSERT_EQ(doc.GetInstallations().GetCount(), 1);
  EXPECT_EQ(doc.GetInstallations().GetAt(0)->GetDataPointByType(LuventoTypeRed)->GetValue(), 55.5);
  doc.CloseDocument();
}

// A box address with credentials in it, as a hand-edited or older project file holds it:
// the service asks the box with Digest (never Basic, never the password in the clear) and
// the file it saves keeps the address without the password and the password enciphered,
// in the project file and in its folder's report copy alike.
TEST_F(HeadlessService, CredentialsInABoxAddressGoAsDigestAndAreSavedEnciphered) {
  const std::filesystem::path folder = suite.data.Path() / "Projects" / project.ToString36();
  const std::filesystem::path file = folder / "KelLuventoData.xml";
  const std::string port = std::to_string(box.Port());
  const std::string encoded = "Lu%3Av3nto%20pass";  // the password, as an address writes ':' and ' '
  ASSERT_EQ(BoxServer::kPassword, std::string("Lu:v3nto pass"));
  {
    std::string text = ReadFile(file);
    const std::string plain = "URL=\"" + box.OpenUrl() + "\"";
    ASSERT_NE(text.find(plain), std::string::npos) << text;
    text.replace(
        text.find(plain), plain.size(),
        "URL=\"http://" + std::string(BoxServer::kUser) + ":" + encoded + "@127.0.0.1:" + port + "/secure/box\"");
    std::ofstream(file, std::ios::trunc) << text;
  }
  MqttTestClient observer(broker.Port(), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  observer.Subscribe(Topic("state"));
  ASSERT_TRUE(observer.WaitSubscribed());
  std::unique_ptr<EditorProcess> editor;
  ASSERT_NO_FATAL_FAILURE(StartServing(observer, editor));

  const std::size_t mark = box.Mark();
  Publish("set", "40");
  ASSERT_TRUE(observer.WaitFor([](const auto& m) { return HasStatus(m, 192); })) << editor->Out();
  const std::vector<AccessLogLine> lines = box.LinesSince(mark, 2);
  ASSERT_FALSE(lines.empty());
  for (const AccessLogLine& line : lines) {
    EXPECT_EQ(line.authorization.find("Basic"), std::string::npos) << line.authorization;
    EXPECT_EQ(line.authorization.find("v3nto"), std::string::npos) << line.authorization;
  }
  EXPECT_EQ(lines.back().status, 200);
  EXPECT_EQ(lines.back().Target(), "/secure/box?Room=2&R=40&G=0&B=0&W=0");
  EXPECT_EQ(lines.back().authorization.rfind("Digest username=\\\"installer\\\"", 0), 0u) << lines.back().authorization;
  editor->Signal(SIGTERM);
  EXPECT_EQ(editor->WaitExit(), std::optional<int>(0)) << editor->Out() << editor->Err();

  const std::string saved = ReadFile(file);
  EXPECT_NE(saved.find("URL=\"http://installer@127.0.0.1:" + port + "/secure/box\""), std::string::npos) << saved;
  EXPECT_EQ(ReadFile(folder / "LuventoReport.xml"), saved) << "the folder's copy is the project file";
  for (const std::string& clear : {std::string("v3nto"), encoded})
    for (const std::string& text : {saved, editor->Out(), editor->Err()})
      EXPECT_EQ(text.find(clear), std::string::npos) << clear;
  CKelLuventoEditorDoc doc(host, host);
  doc.SetApplication(&suite.app);
  ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
  const CLuventoInstallation& inst = *doc.GetInstallations().GetAt(0);
  EXPECT_EQ(inst.GetPassword(), BoxServer::kPassword) << "enciphered, not lost";
  EXPECT_EQ(inst.GetDataPointByType(LuventoTypeRed)->GetValue(), 40);
  doc.CloseDocument();
}

// Home Assistant's side of the service: the sequence files are the light's effects, an
// effect plays on the box until a colour command stops it, and the light's availability
// follows whether its box answers.
class HomeAssistantService : public HeadlessService {
 protected:
  void SetUp() override {
    HeadlessService::SetUp();
    dir.Write("machine.reg", ReadFile(dir.Path() / "machine.reg") + "\"HomeAssistantDiscovery\"=dword:00000001\n");
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
    const CLuventoInstallation& inst = *doc.GetInstallations().GetAt(0);
    installation = inst.GetGid();
    startSequence = inst.GetDataPointByType(LuventoTypeStartSequence)->GetGid();
    doc.CloseDocument();
  }
  std::string Base() const { return "luvento/" + project.ToString36() + "/" + installation.ToString36(); }
  void Command(const std::string& payload) {
    RunTool({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(broker.Port()), "-q", "1", "-t",
             Base() + "/light/set", "-m", payload});
  }
  // The last message on a topic satisfies the test.
  static bool Last(const std::vector<MqttTestClient::Message>& m, const std::string& topic,
                   const std::function<bool(const std::string&)>& test) {
    auto last = std::find_if(m.rbegin(), m.rend(), [&](const auto& x) { return x.topic == topic; });
    return last != m.rend() && test(last->payload);
  }
  // Waits (bounded) for a box request with this query.
  bool BoxSees(std::size_t mark, const std::string& query) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    std::size_t seen = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      std::vector<AccessLogLine> lines = box.LinesSince(mark, seen + 1);
      for (const AccessLogLine& line : lines)
        if (line.Query() == query) return true;
      seen = lines.size();
    }
    return false;
  }

  // Waits (bounded) until the light's last discovery message carries an effect list that
  // passes the test.
  bool AnnouncesEffects(MqttTestClient& observer, const std::function<bool(const nlohmann::json&)>& test) {
    const std::string config = "homeassistant/light/luvento_" + installation.ToString36() + "/config";
    return observer.WaitFor(
        [&](const auto& m) {
          return Last(m, config, [&](const std::string& p) {
            return test(nlohmann::json::parse(p, nullptr, false).value("effect_list", nlohmann::json()));
          });
        },
        20s);
  }

  GUID installation;
  GUID startSequence;
};

// Home Assistant's conventions against the real service and box: a colour on a light that
// is off turns it on at the level it left, an OFF with a transition fades to 0, and a bare
// ON brings the level back, also after a restart, whose light state is the project's.
TEST_F(HomeAssistantService, TheLightFollowsHomeAssistantsConventionsAcrossARestart) {
  MqttTestClient observer(broker.Port(), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  const std::string state = Base() + "/light/state";
  observer.Subscribe(state);
  observer.Subscribe(Topic("state"));
  ASSERT_TRUE(observer.WaitSubscribed());
  std::unique_ptr<EditorProcess> editor;
  ASSERT_NO_FATAL_FAILURE(StartServing(observer, editor));
  // The light's last state since message `from` passes the test.
  const auto lightIs = [&](std::size_t from, const std::function<bool(const nlohmann::json&)>& test) {
    return observer.WaitFor([&](const std::vector<MqttTestClient::Message>& m) {
      const std::vector<MqttTestClient::Message> since(m.begin() + static_cast<long>(std::min(from, m.size())),
                                                       m.end());
      return Last(since, state, [&](const std::string& p) { return test(nlohmann::json::parse(p, nullptr, false)); });
    });
  };
  struct Step {
    const char* command;
    const char* query;  // the box's last request of the step
  };
  const Step steps[] = {
      {R"({"state":"ON","brightness":20})", "Room=2&Lightness=20"},
      {R"({"state":"OFF"})", "Room=2&Lightness=0"},
      {R"({"state":"ON","color_temp":250})", "Room=2&Lightness=20"},
      {R"({"state":"OFF","transition":1})", "Room=2&Lightness=0"},
      {R"({"state":"ON"})", "Room=2&Lightness=20"},
      {R"({"state":"OFF","transition":1})", "Room=2&Lightness=0"},
  };
  for (const Step& step : steps) {
    const std::size_t mark = box.Mark();
    Command(step.command);
    EXPECT_TRUE(BoxSees(mark, step.query)) << step.command << "\n" << editor->Out();
  }
  ASSERT_TRUE(lightIs(0, [](const nlohmann::json& j) { return j.value("state", "") == "OFF"; })) << editor->Out();

  // After a restart the light's state is the project's, and ON brings back the level.
  editor->Signal(SIGTERM);
  ASSERT_EQ(editor->WaitExit(), 0);
  const std::size_t restart = observer.Messages().size();
  ASSERT_NO_FATAL_FAILURE(StartServing(observer, editor));
  EXPECT_TRUE(lightIs(restart, [](const nlohmann::json& j) {
    return j.value("state", "") == "OFF" && j.value("brightness", -1) == 0;
  })) << "the project's state, published at the start";
  const std::size_t mark = box.Mark();
  Command(R"({"state":"ON"})");
  EXPECT_TRUE(BoxSees(mark, "Room=2&Lightness=20")) << editor->Out();
  EXPECT_TRUE(lightIs(
      restart, [](const nlohmann::json& j) { return j.value("state", "") == "ON" && j.value("brightness", 0) == 20; }));
}

TEST_F(HomeAssistantService, AnEffectPlaysTheSequenceOnTheBoxUntilAColourCommandStopsIt) {
  dir.Write("app/LuventoEditor/Sequences/glow", "10;20;30;40;;;;;;1\n");
  MqttTestClient observer(broker.Port(), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  observer.Subscribe("homeassistant/#");
  observer.Subscribe("luvento/#");
  ASSERT_TRUE(observer.WaitSubscribed());
  auto editor = StartEditor(ServiceArgs());
  ASSERT_TRUE(editor->Started());

  ASSERT_TRUE(AnnouncesEffects(observer, [](const nlohmann::json& list) { return list == nlohmann::json({"glow"}); }))
      << editor->Out() << editor->Err();
  ASSERT_TRUE(observer.WaitFor([&](const auto& m) {
    return Last(m, Base() + "/availability", [](const std::string& p) { return p == "online"; });
  }));

  const std::size_t mark = box.Mark();
  Command(R"({"effect":"glow"})");
  EXPECT_TRUE(BoxSees(mark, "Room=2&R=10&G=20&B=30&W=40")) << editor->Out();
  ASSERT_TRUE(observer.WaitFor([&](const auto& m) {
    return Last(m, Base() + "/light/state",
                [](const std::string& p) { return nlohmann::json::parse(p, nullptr, false).value("effect", "") == "glow"; });
  })) << editor->Out();

  const std::size_t beforeColour = box.Mark();
  Command(R"({"color":{"r":255,"g":0,"b":0,"w":0}})");
  EXPECT_TRUE(BoxSees(beforeColour, "Room=2&R=100&G=0&B=0&W=0")) << editor->Out();
  EXPECT_TRUE(observer.WaitFor([&](const auto& m) {
    return Last(m, "luvento/" + project.ToString36() + "/" + startSequence.ToString36() + "/state",
                [](const std::string& p) { return nlohmann::json::parse(p, nullptr, false)["value"] == 0.0; }) &&
           Last(m, Base() + "/light/state",
                [](const std::string& p) { return !nlohmann::json::parse(p, nullptr, false).contains("effect"); });
  })) << editor->Out();

  editor->Signal(SIGTERM);
  EXPECT_EQ(editor->WaitExit(), std::optional<int>(0)) << editor->Out() << editor->Err();
}

// A folder of more sequences than the effect list holds: the first ones in order are
// offered, the service says so, and one beyond the list still plays by its name.
TEST_F(HomeAssistantService, ALargeSequenceFolderOffersTheFirstEffectsAndSaysSo) {
  for (int i = 0; i < 300; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "s%03d", i);
    dir.Write(std::string("app/LuventoEditor/Sequences/") + name, i == 299 ? "1;2;3;4;;;;;;1\n" : "10;20;30;40;;;;;;1\n");
  }
  MqttTestClient observer(broker.Port(), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  observer.Subscribe("homeassistant/#");
  ASSERT_TRUE(observer.WaitSubscribed());
  auto editor = StartEditor(ServiceArgs());
  ASSERT_TRUE(editor->Started());

  ASSERT_TRUE(AnnouncesEffects(observer, [](const nlohmann::json& list) {
    return list.size() == 256 && list.front() == "s000" && list.back() == "s255";
  })) << editor->Out() << editor->Err();
  EXPECT_NE(editor->Out().find("MQTT: the sequence folder holds 300 sequences; the first 256 are offered as effects, "
                               "the others start by their name"),
            std::string::npos)
      << editor->Out();

  const std::size_t mark = box.Mark();
  Command(R"({"effect":"s299"})");
  EXPECT_TRUE(BoxSees(mark, "Room=2&R=1&G=2&B=3&W=4")) << editor->Out();
  editor->Signal(SIGTERM);
  EXPECT_EQ(editor->WaitExit(), std::optional<int>(0)) << editor->Out() << editor->Err();
}

// A box that dies is shown dead without any write: the idle box is checked every
// "ProbeInterval", and every installation on its address follows; once it is back, the
// next check brings them all online again. Each change is said once.
TEST_F(HomeAssistantService, ADeadBoxIsShownDeadOnEveryInstallationWithoutAWrite) {
  GUID second;
  {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
    CLuventoInstallation& other = *doc.GetInstallations().AddNew();
    other.SetUrl(box.OpenUrl());  // the same box, another room
    other.SetRoom(5);
    second = other.GetGid();
    doc.CloseDocument();
  }
  dir.Write("user.reg",
            "[Software\\Morvanti\\KelC\\KelLuventoEditor\\Luvento Settings]\n\"RequestTimeout\"=dword:000001f4\n"
            "\"ConnectTimeout\"=dword:000001f4\n\"ProbeInterval\"=dword:000003e8\n");
  MqttTestClient observer(broker.Port(), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  observer.Subscribe("luvento/#");
  ASSERT_TRUE(observer.WaitSubscribed());
  auto editor = StartEditor(ServiceArgs());
  ASSERT_TRUE(editor->Started());
  const std::string base = "luvento/" + project.ToString36() + "/";
  auto both = [&](const char* text) {
    return observer.WaitFor(
        [&](const auto& m) {
          return Last(m, base + installation.ToString36() + "/availability",
                      [&](const std::string& p) { return p == text; }) &&
                 Last(m, base + second.ToString36() + "/availability", [&](const std::string& p) { return p == text; });
        },
        20s);
  };
  ASSERT_TRUE(both("online")) << editor->Out() << editor->Err();

  const int port = box.Port();
  box.Stop();
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_TRUE(both("offline")) << editor->Out();
  // The interval, a request's time-out and a pass of the watch, with room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 6s);

  ASSERT_TRUE(box.Start(port));
  EXPECT_TRUE(both("online")) << editor->Out();
  editor->Signal(SIGTERM);
  EXPECT_EQ(editor->WaitExit(), std::optional<int>(0)) << editor->Err();
  const std::string out = editor->Out();
  const auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(": not answering: no answer: "), 1u) << out;
  EXPECT_EQ(count(": reached again"), 1u) << out;
}

TEST_F(HomeAssistantService, AvailabilityFollowsWhetherTheBoxAnswers) {
  auto held = LoopbackBoxServer::Holding();
  {
    CKelLuventoEditorDoc doc(host, host);
    doc.SetApplication(&suite.app);
    ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
    doc.GetInstallations().GetAt(0)->SetUrl(held.Url());
    doc.CloseDocument();
  }
  dir.Write("user.reg", "[Software\\Morvanti\\KelC\\KelLuventoEditor\\Luvento Settings]\n\"RequestTimeout\"=dword:000001f4\n");
  MqttTestClient observer(broker.Port(), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  observer.Subscribe("luvento/#");
  ASSERT_TRUE(observer.WaitSubscribed());
  auto editor = StartEditor(ServiceArgs());
  ASSERT_TRUE(editor->Started());
  const std::string availability = Base() + "/availability";
  auto is = [&](const char* text) {
    return observer.WaitFor([&](const auto& m) { return Last(m, availability, [&](const std::string& p) { return p == text; }); },
                            20s);
  };
  ASSERT_TRUE(is("online")) << editor->Out() << editor->Err();

  Command(R"({"brightness":30})");
  ASSERT_TRUE(held.WaitForRequests(1));
  EXPECT_TRUE(is("offline")) << "the request timed out" << editor->Out();

  held.Release(1);  // the timed-out request went with its closed connection
  Command(R"({"brightness":40})");
  EXPECT_TRUE(is("online")) << editor->Out();

  editor->Signal(SIGTERM);
  EXPECT_EQ(editor->WaitExit(), std::optional<int>(0)) << editor->Out() << editor->Err();
}

// Many buildings: the service on a three-node NATS cluster, its box the box simulator. The
// node it is connected to dies: the service leaves it within five seconds and is on
// another node as soon as the cluster takes its session, a write the surviving cluster
// acknowledged meanwhile reaches the box, and a newcomer on any node finds every state,
// the availability and the connection retained. With every node gone, SIGTERM still ends
// it within two seconds with the project saved.
class ClusteredService : public HomeAssistantService {
 protected:
  void SetUp() override {
    HomeAssistantService::SetUp();
    {
      CKelLuventoEditorDoc doc(host, host);
      doc.SetApplication(&suite.app);
      ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
      doc.GetInstallations().GetAt(0)->SetUrl(sim.OpenUrl());
      doc.CloseDocument();
    }
    std::string machine = ReadFile(dir.Path() / "machine.reg");
    const std::string single = "\"Host\"=\"127.0.0.1\"";
    ASSERT_NE(machine.find(single), std::string::npos);
    machine.replace(machine.find(single), single.size(), "\"Host\"=\"" + cluster.MqttHosts() + "\"");
    dir.Write("machine.reg", machine);
  }
  std::string Node(int node) const { return "127.0.0.1:" + std::to_string(cluster.MqttPort(node)); }
  void PublishOn(int node, const char* action, const std::string& payload) {
    RunTool({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(cluster.MqttPort(node)), "-q", "1", "-t",
             Topic(action), "-m", payload});
  }
  // Waits (bounded) until the service has printed the text (after the first `after`);
  // when, if it did.
  static std::optional<std::chrono::steady_clock::time_point> Prints(EditorProcess& editor, const std::string& text,
                                                                     const std::string& after = "") {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string out = editor.Out();
      const std::size_t from = out.find(after);
      if (from != std::string::npos && out.find(text, from) != std::string::npos)
        return std::chrono::steady_clock::now();
      std::this_thread::sleep_for(10ms);  // polling the output file, not timing anything
    }
    return std::nullopt;
  }
  // nats-server 2.9 takes a session on another node once its cluster has elected new
  // leaders for the streams the dead node led: a raft election of 4 to 9 seconds.
  static constexpr auto kElection = 15s;

  std::optional<double> BoxRed() {
    auto reply = HttpGet(sim.BaseUrl() + "state");
    auto state = nlohmann::json::parse(reply.body, nullptr, false);
    if (!state.is_object() || !state["rooms"][2]["R"].is_number()) return std::nullopt;
    return state["rooms"][2]["R"].get<double>();
  }

  NatsCluster cluster;
  BoxSimProcess sim;
};

TEST_F(ClusteredService, ANodeDiesAndNothingIsLost) {
  MqttTestClient observer(cluster.MqttPort(1), "observer");
  ASSERT_TRUE(observer.WaitConnected());
  observer.Subscribe("luvento/" + project.ToString36() + "/#");
  ASSERT_TRUE(observer.WaitSubscribed());
  auto editor = StartEditor(ServiceArgs());
  ASSERT_TRUE(editor->Started());
  ASSERT_TRUE(Prints(*editor, "MQTT: connected to " + Node(0))) << editor->Out() << editor->Err();
  const std::string availability = Base() + "/availability";
  ASSERT_TRUE(observer.WaitFor(
      [&](const auto& m) { return Last(m, availability, [](const std::string& p) { return p == "online"; }); }, 20s))
      << editor->Out();
  // Requests go through the cluster to the service's node once it has subscribed.
  const auto answered = std::chrono::steady_clock::now() + 30s;
  while (!HasStatus(observer.Messages(), 20) && std::chrono::steady_clock::now() < answered) {
    PublishOn(2, "get", "");
    observer.WaitFor([](const auto& m) { return HasStatus(m, 20); }, 300ms);
  }
  ASSERT_TRUE(HasStatus(observer.Messages(), 20)) << editor->Out();

  MqttTestClient writer(cluster.MqttPort(1), "writer");
  ASSERT_TRUE(writer.WaitConnected());
  cluster.Kill(0);
  const auto killed = std::chrono::steady_clock::now();
  // Published to the surviving cluster while the service is between nodes; acknowledged
  // once the cluster takes it (the writer too may have to connect again while the cluster
  // elects new leaders).
  ASSERT_TRUE(writer.Publish(Topic("set"), "55"));
  // The service leaves the dead node at once; the next node takes it as soon as the
  // cluster has elected new leaders for what the dead node led.
  const std::string lostLine = "MQTT: the connection to " + Node(0) + " was lost; trying " + Node(1);
  const auto left = Prints(*editor, lostLine);
  ASSERT_TRUE(left) << editor->Out();
  EXPECT_LT(*left - killed, 5s) << editor->Out();
  const auto moved = Prints(*editor, "MQTT: connected to 127.0.0.1:", lostLine);
  const std::string out = editor->Out();
  ASSERT_TRUE(moved) << out << cluster.Log(1) << cluster.Log(2);
  const auto movedMs = std::chrono::duration_cast<std::chrono::milliseconds>(*moved - killed).count();
  RecordProperty("moved_ms", static_cast<int>(movedMs));
  EXPECT_LT(*moved - killed, kElection) << out;
  EXPECT_EQ(out.find("MQTT: connected to " + Node(0), out.find(lostLine)), std::string::npos) << out;
  ASSERT_TRUE(writer.WaitAcknowledged(30s));

  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (BoxRed() != 55.0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(BoxRed(), 55.0) << editor->Out();
  ASSERT_TRUE(observer.WaitFor(
      [&](const auto& m) {
        return Last(m, Topic("state"), [](const std::string& p) {
          const auto j = nlohmann::json::parse(p, nullptr, false);
          return j.value("status", 0) == 192 && j.value("value", 0.0) == 55.0;
        });
      },
      20s))
      << editor->Out();

  // Every state and availability the service published is retained on each surviving node.
  std::map<std::string, std::string> published;
  for (const auto& m : observer.Messages())
    if (m.topic.ends_with("/state") || m.topic.ends_with("/availability") || m.topic.ends_with("/connection"))
      published[m.topic] = m.payload;
  // While the cluster elects, a node may drop a retained message it acknowledged; the
  // service publishes everything once more after kAnnounceAgainAfter. A newcomer that
  // finds less tries again later, bounded. It subscribes as a dashboard does, QoS 0: a
  // QoS 1 subscription needs a consumer that the cluster may take long to create.
  // What a message says: a state's value, the connection's state, an availability's word.
  auto says = [](const std::string& topic, const std::string& payload) {
    if (topic.ends_with("/availability")) return payload;
    const auto j = nlohmann::json::parse(payload, nullptr, false);
    return topic.ends_with("/connection") ? j.value("state", nlohmann::json()).dump()
                                          : j.value("value", nlohmann::json()).dump();
  };
  auto holdsAll = [&](const std::vector<MqttTestClient::Message>& m) {
    return std::all_of(published.begin(), published.end(), [&](const auto& p) {
      auto last = std::find_if(m.rbegin(), m.rend(), [&](const auto& x) { return x.topic == p.first && x.retain; });
      return last != m.rend() && says(last->topic, last->payload) == says(p.first, p.second);
    });
  };
  for (int node : {1, 2}) {
    SCOPED_TRACE(node);
    std::vector<MqttTestClient::Message> found;
    for (int attempt = 0; attempt < 5 && !holdsAll(found); ++attempt) {
      MqttTestClient fresh(cluster.MqttPort(node), "fresh" + std::to_string(node) + "-" + std::to_string(attempt));
      fresh.Subscribe("luvento/" + project.ToString36() + "/#", 0);
      fresh.WaitFor(holdsAll, 8s);
      found = fresh.Messages();
    }
    std::string missing;
    for (const auto& [topic, payload] : published)
      if (!holdsAll(found) &&
          std::none_of(found.begin(), found.end(), [&, &topic = topic, &payload = payload](const auto& x) {
            return x.topic == topic && x.retain && says(x.topic, x.payload) == says(topic, payload);
          }))
        missing += topic + " " + payload + "\n";
    ASSERT_TRUE(holdsAll(found)) << missing << cluster.Log(node);
    EXPECT_TRUE(Last(found, availability, [](const std::string& p) { return p == "online"; }));
    EXPECT_TRUE(Last(found, Topic("state"), [](const std::string& p) {
      return nlohmann::json::parse(p, nullptr, false).value("value", 0.0) == 55.0;
    })) << published[Topic("state")];
  }

  // No node left: the stop does not wait for one.
  cluster.Kill(1);
  cluster.Kill(2);
  ASSERT_TRUE(Prints(*editor, "MQTT: no broker is reachable (")) << editor->Out();
  const auto signalled = std::chrono::steady_clock::now();
  editor->Signal(SIGTERM);
  EXPECT_EQ(editor->WaitExit(5s), std::optional<int>(0)) << editor->Out() << editor->Err();
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 2s);
  CKelLuventoEditorDoc doc(host, host);
  doc.SetApplication(&suite.app);
  ASSERT_EQ(doc.OpenProjectAtStart(project), S_OK);
  EXPECT_EQ(doc.GetInstallations().GetAt(0)->GetDataPointByType(LuventoTypeRed)->GetValue(), 55.0);
  doc.CloseDocument();
}
