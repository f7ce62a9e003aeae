// Any bytes as what another MQTT client may publish to the gateway: a light's JSON
// command, or a topic of its own. Nothing may crash; a command writes only the light's
// own data points, each within what the data point counts (percent, per mille, Kelvin, a
// start switch), and text only to the sequence name; a topic is taken only when it is
// one of a data point's request topics (its GUID in either letter case).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "suite/mqtt/KelHomeAssistant.h"
#include "suite/mqtt/KelMqttTopics.h"

namespace {

GUID Numbered(std::uint32_t n) {
  GUID g{};
  g.Data1 = n;
  return g;
}

struct Light {
  Light() {
    in.gid = Numbered(1);
    in.name = "Kitchen";
    std::uint32_t n = 10;
    for (GUID* p : {&in.red, &in.green, &in.blue, &in.white, &in.colourTemperature, &in.acv, &in.lightness, &in.x, &in.y,
                    &in.startSequence, &in.sequenceName})
      *p = Numbered(n++);
  }
  CKelHaInstallation in;
  CKelMqttTopics topics{"luvento", Numbered(2)};
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool Within(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

void CheckWrite(const CKelHaInstallation& in, const CKelHaWrite& w) {
  const GUID& p = w.dataPoint;
  if (p == in.sequenceName) {
    if (!w.text || w.value != 0) std::abort();
    return;
  }
  if (w.text) std::abort();
  bool ok = false;
  if (p == in.red || p == in.green || p == in.blue || p == in.white || p == in.lightness) ok = Within(w.value, 0, 100);
  else if (p == in.x || p == in.y) ok = Within(w.value, 0, 1000);
  else if (p == in.colourTemperature) ok = Within(w.value, 0, 1000000);
  else if (p == in.startSequence) ok = w.value == 0 || w.value == 1;
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Light light;
  static CKelHomeAssistant ha("homeassistant", light.topics, {light.in});
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    if (auto writes = ha.Command(ha.CommandTopic(light.in.gid), rest))
      for (const CKelHaWrite& w : *writes) CheckWrite(light.in, w);
    return 0;
  }
  if (auto request = light.topics.Parse(rest)) {
    const std::string expected = request->write ? light.topics.Write(request->dataPoint)
                                                : light.topics.Base() + request->dataPoint.ToString36() + "/get";
    // The data point's GUID may come in either letter case, the rest exactly.
    if (!rest.starts_with(light.topics.Base()) || Lower(rest) != Lower(expected)) std::abort();
  }
  if (ha.Command(rest, R"({"state":"ON"})") && rest != ha.CommandTopic(light.in.gid)) std::abort();
  return 0;
}
