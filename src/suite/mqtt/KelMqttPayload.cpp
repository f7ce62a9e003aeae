/*
 * Turns packets the program sends into MQTT messages. A data-point packet carrying an
 * IKelAPacketValue becomes a JSON state on the data point's state topic, and a status event
 * becomes a JSON connection message; other packets give nothing.
 */
#include "suite/mqtt/KelMqttPayload.h"

#include <nlohmann/json.hpp>

#include "suite/IKelAPacketValue.h"
#include "suite/SuiteIds.h"

namespace {

nlohmann::json ToJson(const Variant& v) {
  switch (v.GetType()) {
    case Variant::Type::Int32: return v.Int32();
    case Variant::Type::Double: return v.Double();
    case Variant::Type::Bool: return v.Bool();
    case Variant::Type::Text: return v.Text();
    // Types without a JSON counterpart, interfaces among them, become null.
    default: return nullptr;
  }
}

std::optional<CKelMqttMessage> StateMessage(IKelAPacket* packet, const CKelMqttTopics& topics) {
  GUID dataPoint;
  if (FAILED(packet->get_DataPoint(&dataPoint)) || dataPoint.IsNull()) return std::nullopt;
  Variant carried;
  packet->get_Value(&carried);
  ComPtr<IKelAPacketValue> value;
  // No message when the data point is missing or null, or when the carried value is not an
  // IKelAPacketValue interface.
  if (carried.GetType() != Variant::Type::Interface || !carried.Interface() || FAILED(carried.Interface().As(value)))
    return std::nullopt;
  Variant v;
  std::int32_t status = 0;
  FileTime time = 0;
  value->get_Value(&v);
  value->get_Status(&status);
  value->get_Time(&time);
  return MqttStateMessage(topics, dataPoint, v, status, time);
}

}  // namespace

CKelMqttMessage MqttStateMessage(const CKelMqttTopics& topics, const GUID& dataPoint, const Variant& value,
                                 std::int32_t status, FileTime time) {
  // nlohmann's default object sorts its keys, so Int32 5 with status 0 and time 0 dumps compact as
  // {"status":0,"time":0,"value":5}.
  nlohmann::json j = {{"value", ToJson(value)}, {"status", status}, {"time", time}};
  // Invalid UTF-8 in a text value is replaced rather than failing the whole report.
  return CKelMqttMessage{topics.State(dataPoint), j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

std::string MqttConnectionPayload(std::int32_t state, FileTime time) {
  return nlohmann::json{{"state", state}, {"time", time}}.dump();
}

std::optional<CKelMqttMessage> MqttMessageFor(IKelAPacket* packet, const CKelMqttTopics& topics) {
  // A null packet gives no message instead of a call through it.
  if (!packet) return std::nullopt;
  std::int16_t kind = 0;
  packet->get_Kind(&kind);
  if (kind == suite::kDataPoint) return StateMessage(packet, topics);
  if (kind == suite::kStatusEvent) {
    std::int32_t code = 0;
    FileTime time = 0;
    packet->get_Code(&code);
    packet->get_Time(&time);
    return CKelMqttMessage{topics.Connection(), MqttConnectionPayload(code, time)};
  }
  return std::nullopt;
}
