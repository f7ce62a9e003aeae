#pragma once
// What a playing sequence tells its owner (the main document) after a step reached the
// box: the new values go to the station, the changed data points to the views.
#include <cstdint>

#include "platform/Guid.h"
#include "platform/Variant.h"

class ILuventoSequenceOwner {
 public:
  virtual ~ILuventoSequenceOwner() = default;
  // A value packet for the station: data point, packet code, status and value.
  virtual void SendValue(const GUID& dataPoint, std::int32_t code, std::int32_t status, const Variant& value) = 0;
  // An update of type 50 for the views: this data point of this installation changed.
  virtual void NotifyDataPointChanged(const GUID& installation, const GUID& dataPoint) = 0;
};
