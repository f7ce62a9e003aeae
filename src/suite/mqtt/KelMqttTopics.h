#pragma once
// The topic tree of one project: "<prefix>/<project>/<data point>/set|get|state" and
// "<prefix>/<project>/connection"; GUIDs in the 36-character form of the project file.
#include <optional>
#include <string>
#include <string_view>

#include "platform/Guid.h"

class CKelMqttTopics {
 public:
  CKelMqttTopics(const std::string& prefix, const GUID& project);

  // "<prefix>/<project>/", the root of everything of this project.
  const std::string& Base() const { return base_; }
  std::string State(const GUID& dataPoint) const { return base_ + dataPoint.ToString36() + "/state"; }
  std::string Write(const GUID& dataPoint) const { return base_ + dataPoint.ToString36() + "/set"; }
  std::string Connection() const { return base_ + "connection"; }
  std::string WriteFilter() const { return base_ + "+/set"; }
  std::string ReadFilter() const { return base_ + "+/get"; }

  struct Request {
    GUID dataPoint;
    bool write = false;  // false: a read
  };
  // A write or read request of this project; nothing for any other topic.
  std::optional<Request> Parse(std::string_view topic) const;

 private:
  std::string base_;  // "<prefix>/<project>/"
};
