// The gateway's topic tree, its JSON messages, its settings and the password file rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "platform/RegistryHive.h"
#include "suite/KelAPacket.h"
#include "suite/KelAPacketValue.h"
#include "suite/SuiteIds.h"
#include "suite/mqtt/KelMqttPayload.h"
#include "suite/mqtt/KelMqttSettings.h"

namespace {

// kProject and kPoint are the GUIDs that every topic, client id and packet in these tests is built
// from. The expected strings spell them out in uppercase hyphenated text.
const GUID kProject = GUID::FromLiteral("6B29FC40-CA47-1067-B31D-00DD010662DA");
const GUID kPoint = GUID::FromLiteral("0AF902AE-45D4-4676-B9CE-9D3E9621BCAA");

TEST(MqttTopics, RequestsOfThisProjectOnly) {
  CKelMqttTopics topics("luvento", kProject);
  // The base is the prefix, then the project GUID, then a slash, and each topic checked below
  // extends it.
  const std::string base = "luvento/6B29FC40-CA47-1067-B31D-00DD010662DA/";
  EXPECT_EQ(topics.State(kPoint), base + "0AF902AE-45D4-4676-B9CE-9D3E9621BCAA/state");
  EXPECT_EQ(topics.Connection(), base + "connection");
  EXPECT_EQ(topics.WriteFilter(), base + "+/set");
  // Each case gives a topic, whether Parse accepts it, and, if it does, whether it is a write
  // (set) rather than a read (get).
  struct Case {
    std::string topic;
    bool parsed;
    bool write;
  };
  // A topic is turned down if it ends in state, has a null GUID, has a GUID one digit short, has
  // an extra level after set, names another project, or uses another prefix.
  const Case cases[] = {
      {base + "0AF902AE-45D4-4676-B9CE-9D3E9621BCAA/set", true, true},
      {base + "0af902ae-45d4-4676-b9ce-9d3e9621bcaa/get", true, false},  // either case of hex digits
      {base + "0AF902AE-45D4-4676-B9CE-9D3E9621BCAA/state", false, false},
      {base + "00000000-0000-0000-0000-000000000000/set", false, false},  // the null GUID names nothing
      {base + "0AF902AE-45D4-4676-B9CE-9D3E9621BCA/set", false, false},
      {base + "0AF902AE-45D4-4676-B9CE-9D3E9621BCAA/set/x", false, false},
      {"luvento/7B29FC40-CA47-1067-B31D-00DD010662DA/0AF902AE-45D4-4676-B9CE-9D3E9621BCAA/set", false, false},
      {"other/6B29FC40-CA47-1067-B31D-00DD010662DA/0AF902AE-45D4-4676-B9CE-9D3E9621BCAA/set", false, false},
  };
  for (const Case& c : cases) {
    auto request = topics.Parse(c.topic);
    // ASSERT stops at the first case whose parse outcome differs. The continue skips the field
    // checks because a rejected topic leaves the optional empty.
    ASSERT_EQ(request.has_value(), c.parsed) << c.topic;
    if (!request) continue;
    EXPECT_EQ(request->dataPoint, kPoint);
    EXPECT_EQ(request->write, c.write) << c.topic;
  }
  // Without a prefix the tree starts at the project.
  EXPECT_EQ(CKelMqttTopics("", kProject).Connection(), "6B29FC40-CA47-1067-B31D-00DD010662DA/connection");
}

// Builds a data-point packet for kPoint with code 1. Its value is an interface Variant holding a
// packet value with the given value, status and time, which become the three JSON fields.
ComPtr<IKelAPacket> ValuePacket(const Variant& value, std::int32_t status, FileTime time) {
  auto v = MakeCom<CKelAPacketValue>();
  v->put_Value(value);
  v->put_Status(status);
  v->put_Time(time);
  auto p = MakeCom<CKelAPacket>();
  p->put_Kind(suite::kDataPoint);
  p->put_Code(1);
  p->put_DataPoint(kPoint);
  // The packet value travels as IUnknown inside a Variant. The bare packet at the end of the next
  // test lacks this wrapper and so gives no message.
  p->put_Value(Variant(ComPtr<IUnknown>(static_cast<IKelAPacketValue*>(v.Get()))));
  return ComPtr<IKelAPacket>(p.Get());
}

TEST(MqttPayload, ValueReportsAndStatusEvents) {
  CKelMqttTopics topics("luvento", kProject);
  struct Case {
    Variant value;
    nlohmann::json expected;
  };
  const Case cases[] = {{Variant(55.5), 55.5},         {Variant(std::int32_t{80}), 80},
                        {Variant(true), true},          {Variant("rainbow.txt"), "rainbow.txt"},
                        {Variant(), nullptr}};
  // Under a German numeric locale, C formatting writes 55.5 as 55,5. The payload must still parse
  // back to 55.5. The locale is set back to "C" after the loop.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a decimal comma must not reach the JSON
  for (const Case& c : cases) {
    auto m = MqttMessageFor(ValuePacket(c.value, 192, 133000000000000000ull).Get(), topics);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->topic, topics.State(kPoint));
    auto j = nlohmann::json::parse(m->payload);
    // The time 133000000000000000 is expected back unchanged as an unsigned 64-bit JSON number.
    EXPECT_EQ(j, (nlohmann::json{{"value", c.expected}, {"status", 192}, {"time", 133000000000000000ull}}))
        << m->payload;
  }
  std::setlocale(LC_NUMERIC, "C");

  auto status = MakeCom<CKelAPacket>();
  status->put_Kind(suite::kStatusEvent);
  status->put_Code(suite::kConnected);
  status->put_Time(42);
  auto m = MqttMessageFor(status.Get(), topics);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->topic, topics.Connection());
  // In the expected JSON, kConnected is published as state 1, with the packet's time next to it.
  EXPECT_EQ(nlohmann::json::parse(m->payload), (nlohmann::json{{"state", 1}, {"time", 42}}));

  // A station event, and a data-point packet without a packet value, are not published.
  auto station = MakeCom<CKelAPacket>();
  station->put_Kind(suite::kStationEvent);
  EXPECT_FALSE(MqttMessageFor(station.Get(), topics));
  auto bare = MakeCom<CKelAPacket>();
  bare->put_Kind(suite::kDataPoint);
  bare->put_DataPoint(kPoint);
  EXPECT_FALSE(MqttMessageFor(bare.Get(), topics));
}

// Write truncates and rewrites the file, then applies the mode with chmod after writing. This way
// the permission tests see exactly the bits they pass. folder_ is declared before dir_ because
// members are built in declaration order, and dir_ reads folder_.Path().
class MqttFiles : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text, mode_t mode) {
    std::string path = (dir_ / name).string();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // chmod runs and before any reader opens the file.
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
  }
  testing_support::TempDir folder_;
  std::filesystem::path dir_ = folder_.Path();
};

TEST_F(MqttFiles, OffByDefaultAndReadFromTheMachineStore) {
  std::string hive = Write("machine.reg", "", 0644);
  RegistryHive empty(hive, true);
  CKelMqttSettings defaults = CKelMqttSettings::Read(empty);
  EXPECT_FALSE(defaults.enabled);
  EXPECT_FALSE(defaults.homeAssistantDiscovery);
  EXPECT_EQ(defaults.discoveryPrefix, "homeassistant");
  EXPECT_EQ(defaults.port, 1883);
  // Without a ClientId entry, the id joins the program name, the project GUID and the given random
  // part with hyphens.
  EXPECT_EQ(defaults.ClientIdFor(kProject, "0f1e2d3c4b5a6978"),
            "KelLuventoEditor-6B29FC40-CA47-1067-B31D-00DD010662DA-0f1e2d3c4b5a6978");

  // This overwrites the same file, and a new RegistryHive reads it. The dwords are hex: 22b3 is
  // 8883 and 64 is 100. A set ClientId replaces the generated id. A trailing slash is cut from
  // both prefixes, so "home/light/" becomes "home/light" and "ha/" becomes "ha".
  Write("machine.reg",
        "[Software\\Morvanti\\KelC\\KelLuventoEditor\\MQTT]\n\"Enabled\"=dword:00000001\n\"Host\"=\"broker.lan\"\n"
        "\"Port\"=dword:000022b3\n\"ClientId\"=\"hall\"\n\"TopicPrefix\"=\"home/light/\"\n\"Tls\"=dword:00000001\n"
        "\"CaFile\"=\"/etc/ca.pem\"\n\"UserName\"=\"editor\"\n\"PasswordFile\"=\"/etc/KelC/mqtt.pw\"\n"
        "\"BufferSize\"=dword:00000064\n\"HomeAssistantDiscovery\"=dword:00000001\n"
        "\"HomeAssistantDiscoveryPrefix\"=\"ha/\"\n",
        0644);
  RegistryHive machine(hive, true);
  CKelMqttSettings s = CKelMqttSettings::Read(machine);
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.host, "broker.lan");
  EXPECT_EQ(s.port, 8883);
  EXPECT_EQ(s.ClientIdFor(kProject, "0f1e2d3c4b5a6978"), "hall");
  EXPECT_EQ(s.topicPrefix, "home/light");
  EXPECT_TRUE(s.tls);
  EXPECT_EQ(s.caFile, "/etc/ca.pem");
  EXPECT_EQ(s.userName, "editor");
  EXPECT_EQ(s.passwordFile, "/etc/KelC/mqtt.pw");
  EXPECT_EQ(s.bufferSize, 100u);
  EXPECT_TRUE(s.homeAssistantDiscovery);
  EXPECT_EQ(s.discoveryPrefix, "ha");
}

TEST_F(MqttFiles, TheHostMayListSeveralBrokersAndDeviceDiscoveryIsOffByDefault) {
  std::string hive = Write("machine.reg", "", 0644);
  RegistryHive empty(hive, true);
  CKelMqttSettings defaults = CKelMqttSettings::Read(empty);
  EXPECT_FALSE(defaults.deviceDiscovery);
  EXPECT_EQ(defaults.Brokers(), (std::vector<CKelMqttBroker>{{"localhost", 1883}}));

  // Here 75c is 1884 and 7d0 is 2000. The Host entries are split at commas and stripped of spaces.
  Write("machine.reg",
        "[Software\\Morvanti\\KelC\\KelLuventoEditor\\MQTT]\n\"Host\"=\"a:1884, b ,c:1885\"\n"
        "\"Port\"=dword:0000075c\n\"HomeAssistantDeviceDiscovery\"=dword:00000001\n\"ConnectTimeout\"=dword:000007d0\n",
        0644);
  RegistryHive machine(hive, true);
  CKelMqttSettings s = CKelMqttSettings::Read(machine);
  EXPECT_TRUE(s.deviceDiscovery);
  EXPECT_EQ(s.connectTimeoutMs, 2000);
  // "Port" is the default of a host without one.
  EXPECT_EQ(s.Brokers(), (std::vector<CKelMqttBroker>{{"a", 1884}, {"b", 1884}, {"c", 1885}}));

  struct Case {
    const char* host;
    std::vector<CKelMqttBroker> brokers;
    const char* problem;
  };
  // In these cases, a bracketed IPv6 address may carry a port, while a bare ::1 is taken whole as
  // the host with the default 1883. Repeats are dropped and the first order is kept. Ports 0,
  // 65536 and x, and an empty host, are left out, and each is quoted in problem, separated by
  // commas. A host made only of separators yields no brokers and no problem.
  const Case cases[] = {
      {"broker.lan", {{"broker.lan", 1883}}, ""},
      {"[::1]:1884,::1,[fe80::1]", {{"::1", 1884}, {"::1", 1883}, {"fe80::1", 1883}}, ""},
      {"a:1,,a:1, a:1 ,b:65535", {{"a", 1}, {"b", 65535}}, ""},  // empty entries and repeats left out
      {"a:0,b:65536,c:x,:1884,d:1884", {{"d", 1884}}, "\"a:0\", \"b:65536\", \"c:x\", \":1884\""},
      {" , ", {}, ""},
  };
  for (const Case& c : cases) {
    // A default-constructed settings object keeps port 1883, which is the default for each entry
    // without a port.
    CKelMqttSettings settings;
    settings.host = c.host;
    std::string problem;
    EXPECT_EQ(settings.Brokers(&problem), c.brokers) << c.host;
    EXPECT_EQ(problem, c.problem) << c.host;
  }
  // Name brackets a host that contains a colon, so the port stays distinguishable.
  EXPECT_EQ((CKelMqttBroker{"::1", 1884}).Name(), "[::1]:1884");
  EXPECT_EQ((CKelMqttBroker{"a", 1884}).Name(), "a:1884");
}

TEST_F(MqttFiles, ThePasswordFileMustBeClosedToOthers) {
  std::string problem;
  // The trailing newline is dropped, but the inner space is kept.
  EXPECT_EQ(ReadMqttPasswordFile(Write("pw", "s3cret pass\n", 0600), problem), "s3cret pass");
  struct Case {
    mode_t mode;
    bool accepted;
  };
  // Only modes limited to owner bits (0600, 0400) are accepted. Any group or other bit rejects the
  // file. problem is cleared on each pass, so the secret check covers only that case.
  for (Case c : {Case{0400, true}, Case{0640, false}, Case{0604, false}, Case{0660, false}}) {
    problem.clear();
    auto password = ReadMqttPasswordFile(Write("pw", "s3cret pass\n", c.mode), problem);
    EXPECT_EQ(password.has_value(), c.accepted) << std::oct << c.mode;
    EXPECT_EQ(problem.find("s3cret"), std::string::npos);  // the reason never shows the content
  }
  // A missing path and a folder both yield no password.
  EXPECT_FALSE(ReadMqttPasswordFile((dir_ / "missing").string(), problem));
  EXPECT_FALSE(ReadMqttPasswordFile(dir_.string(), problem));  // a folder
}

}  // namespace

// The client id's random part is made once per folder, kept closed to others and read
// back by every later start; without a folder to keep it in, each start makes its own.
TEST_F(MqttFiles, TheClientIdsRandomPartIsMadeOnceAndKept) {
  std::string problem;
  // The first call creates a file named mqtt-client-id in the folder, and the second reads the
  // same 16-character value back.
  const std::string first = MqttClientIdRandomPart(dir_.string(), problem);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(MqttClientIdRandomPart(dir_.string(), problem), first);
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "mqtt-client-id").c_str(), &st), 0);
  // Only the owner's read and write bits may be set on the kept file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // This folder does not exist, so nothing is stored. Two calls give different values, and problem
  // says the part cannot be kept.
  const std::string elsewhere = (dir_ / "missing").string();
  EXPECT_NE(MqttClientIdRandomPart(elsewhere, problem), MqttClientIdRandomPart(elsewhere, problem));
  EXPECT_NE(problem.find("cannot be kept"), std::string::npos) << problem;
}
