#pragma once
// Where the values that reached a box are reported (the main document): the new values
// go to the station, the changed data points to the views.
#include <cstdint>

#include "platform/Guid.h"
#include "platform/Variant.h"

class ILuventoValueReports {
 public:
  virtual ~ILuventoValueReports() = default;
  // A value packet for the station: data point, packet code, status and value.
  virtual void SendValue(const GUID& dataPoint, std::int32_t code, std::int32_t status, const Variant& value) = 0;
  // An update of type 50 for the views: this data point of this installation changed.
  virtual void NotifyDataPointChanged(const GUID& installation, const GUID& dataPoint) = 0;
};
