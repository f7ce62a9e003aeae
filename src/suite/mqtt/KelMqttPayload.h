#pragma once
// What the broker carries for a packet the program sent: a data point's value report
// (echo, read answer, player and grid reports) becomes a retained JSON state message,
// a status event the project's connection message. JSON numbers are locale-free.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/FileTime.h"
#include "suite/IKelAPacket.h"
#include "suite/mqtt/KelMqttTopics.h"

struct CKelMqttMessage {
  std::string topic;
  std::string payload;
};

// {"value":..,"status":..,"time":<file time>} on ".../state" for kind 2 with a data
// point, {"state":..,"time":..} on ".../connection" for kind 3; nothing for the rest.
std::optional<CKelMqttMessage> MqttMessageFor(IKelAPacket* packet, const CKelMqttTopics& topics);
// The state message of a data point's value, as a value report makes it.
CKelMqttMessage MqttStateMessage(const CKelMqttTopics& topics, const GUID& dataPoint, const Variant& value,
                                 std::int32_t status, FileTime time);
std::string MqttConnectionPayload(std::int32_t state, FileTime time);
