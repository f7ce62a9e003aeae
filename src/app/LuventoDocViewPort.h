#pragma once
// The main document's observers (the views), told of changes by update messages.
#include <cstdint>

#include "platform/Guid.h"

class ILuventoDocViewPort {
 public:
  // A data point's value changed: first the installation, second the data point.
  static constexpr std::int32_t kUpdateDataPointChanged = 50;

  virtual ~ILuventoDocViewPort() = default;
  virtual void UpdateAllViews(std::int32_t type, const GUID& first, const GUID& second) = 0;
};
