/*
 * Makes each quantity glide in a straight line on its own axis: lightness on CIE L*, colour
 * temperature in mired, everything else as is. ScaleOf picks the axis by type. ValueAt and
 * ProgressAt both convert onto that axis and back through the OnScale/OffScale pair, so ProgressAt
 * undoes ValueAt.
 */
#include "fades/FadeCurve.h"

#include <algorithm>
#include <cmath>

#include "model/LuventoDataPoint.h"

namespace fade_curve {

namespace {

// CIE 1976: below (6/29)^3 of the white's luminance L* is linear, above it a cube root.
constexpr double kEpsilon = 216.0 / 24389.0;
// kKappa * kEpsilon is 8, the L* where the linear part meets the cube root; PercentOfLStar
// switches there.
constexpr double kKappa = 24389.0 / 27.0;

// Kelvin below 1 counts as 1, so the division never meets zero; 4000 K gives 250 mired.
double Mired(double kelvin) { return 1e6 / std::max(kelvin, 1.0); }

}  // namespace

Scale ScaleOf(int type) {
  switch (type) {
    case LuventoTypeLightness:
      return Scale::Lightness;
    case LuventoTypeColorTemperature:
      return Scale::Mired;
    default:
      return Scale::Linear;
  }
}

// Example: 18 % gives y = 0.18, above kEpsilon, so 116 * cbrt(0.18) - 16 ≈ 49.5.
double LStarOfPercent(double percent) {
  const double y = std::clamp(percent, 0.0, 100.0) / 100.0;
  return y <= kEpsilon ? kKappa * y : 116.0 * std::cbrt(y) - 16.0;
}

double PercentOfLStar(double lStar) {
  const double l = std::clamp(lStar, 0.0, 100.0);
  const double y = l <= kKappa * kEpsilon ? l / kKappa : std::pow((l + 16.0) / 116.0, 3.0);
  return y * 100.0;
}

namespace {

// The glide is a straight line on the scale's own axis.
double OnScale(Scale scale, double value) {
  switch (scale) {
    case Scale::Lightness:
      return LStarOfPercent(value);
    case Scale::Mired:
      return Mired(value);
    case Scale::Linear:
      break;
  }
  return value;
}

double OffScale(Scale scale, double position) {
  switch (scale) {
    case Scale::Lightness:
      return PercentOfLStar(position);
    case Scale::Mired:
      // The floor keeps a position at or below zero from dividing by zero.
      return 1e6 / std::max(position, 1e-9);
    case Scale::Linear:
      break;
  }
  return position;
}

}  // namespace

double ValueAt(Scale scale, double from, double to, double progress) {
  // The ends return the inputs themselves, so a finished glide lands on `to` exactly, with no
  // round-trip error.
  if (progress >= 1.0) return to;
  if (progress <= 0.0) return from;
  const double a = OnScale(scale, from), b = OnScale(scale, to);
  return OffScale(scale, a + (b - a) * progress);
}

double ProgressAt(Scale scale, double from, double to, double value) {
  const double a = OnScale(scale, from), b = OnScale(scale, to);
  // Ends that meet on the axis mean nothing to glide: done, and no division by zero.
  if (a == b) return 1.0;
  return std::clamp((OnScale(scale, value) - a) / (b - a), 0.0, 1.0);
}

}  // namespace fade_curve
