/*
 * Builds this project's topic root once, then matches incoming topics against it, accepting only
 * set or get requests whose data point is a non-null GUID.
 */
#include "suite/mqtt/KelMqttTopics.h"

CKelMqttTopics::CKelMqttTopics(const std::string& prefix, const GUID& project)
    : base_((prefix.empty() ? std::string() : prefix + "/") + project.ToString36() + "/") {}

std::optional<CKelMqttTopics::Request> CKelMqttTopics::Parse(std::string_view topic) const {
  // The length test admits only the base, a 36-character GUID and a four-character action; with
  // prefix "luvento" the base is 45 characters, so a match is exactly 85.
  if (topic.size() != base_.size() + 36 + 4 || topic.substr(0, base_.size()) != base_) return std::nullopt;
  std::string_view rest = topic.substr(base_.size());
  std::string_view action = rest.substr(36);
  if (action != "/set" && action != "/get") return std::nullopt;
  std::optional<GUID> dataPoint = GUID::Parse36(rest.substr(0, 36));
  if (!dataPoint || dataPoint->IsNull()) return std::nullopt;
  return Request{*dataPoint, action == "/set"};
}
