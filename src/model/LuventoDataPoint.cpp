/*
 * Stores and shows a data point's value: binary values collapse to 0 or 1, and other kinds clamp
 * into the current bounds.
 */
#include "model/LuventoDataPoint.h"

#include <cmath>

#include "platform/CLocale.h"
#include "platform/Clock.h"

CLuventoDataPoint::CLuventoDataPoint() : gid_(CoCreateGuid()), timeStamp_(SystemClock::Instance().Now()) {}

void CLuventoDataPoint::SetValue(double value) {
  if (kind_ == DataPointKindBinary) {
    value_ = value == 0.0 ? 0.0 : 1.0;
    return;
  }
  // NaN fails both comparisons below, so it would otherwise be stored unclamped.
  if (std::isnan(value)) return;
  if (value < minimum_) value_ = minimum_;
  else if (value > maximum_) value_ = maximum_;
  else value_ = value;
}

std::string CLuventoDataPoint::GetValueText() const {
  if (kind_ == DataPointKindString) return stringValue_;
  return FormatWholeC(value_);
}
