#include "model/InstallationColour.h"

#include <algorithm>
#include <cmath>

#include "model/LuventoInstallation.h"

namespace {

// Linear parts 0..1, lightness in percent.
InstallationColour Scaled(double r, double g, double b, double lightness) {
  const double l = std::clamp(lightness, 0.0, 100.0) / 100.0;
  auto byte = [l](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * l * 255.0)); };
  return {byte(r), byte(g), byte(b)};
}

double Gamma(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

}  // namespace

InstallationColour ColourOfChannels(double red, double green, double blue, double white, double lightness) {
  const double w = white / 100.0;
  return Scaled(red / 100.0 + w, green / 100.0 + w, blue / 100.0 + w, lightness);
}

InstallationColour ColourOfTemperature(double kelvin, double lightness) {
  // The black-body curve fitted to sRGB (accurate to a few percent from 1000 K to 40000 K).
  const double t = std::clamp(kelvin, 1000.0, 40000.0) / 100.0;
  double r, g, b;
  if (t <= 66) {
    r = 255;
    g = 99.4708025861 * std::log(t) - 161.1195681661;
    b = t <= 19 ? 0 : 138.5177312231 * std::log(t - 10) - 305.0447927307;
  } else {
    r = 329.698727446 * std::pow(t - 60, -0.1332047592);
    g = 288.1221695283 * std::pow(t - 60, -0.0755148492);
    b = 255;
  }
  return Scaled(r / 255.0, g / 255.0, b / 255.0, lightness);
}

InstallationColour ColourOfXy(double xPerMille, double yPerMille, double lightness) {
  const double x = xPerMille / 1000.0, y = yPerMille / 1000.0;
  if (y <= 0) return {};
  // CIE xyY with Y = 1 to linear sRGB (D65), brightest channel at full.
  const double X = x / y, Y = 1.0, Z = (1.0 - x - y) / y;
  double r = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
  double g = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
  double b = 0.0557 * X - 0.2040 * Y + 1.0570 * Z;
  r = std::max(r, 0.0), g = std::max(g, 0.0), b = std::max(b, 0.0);
  const double top = std::max({r, g, b});
  if (top <= 0) return {};
  return Scaled(Gamma(r / top), Gamma(g / top), Gamma(b / top), lightness);
}

InstallationColour ColourOf(const CLuventoInstallation& installation) {
  auto value = [&](int type) { return installation.GetShownValue(type); };
  const double lightness = value(LuventoTypeLightness);
  switch (installation.GetLastColourType()) {
    case LuventoTypeColorTemperature:
      return ColourOfTemperature(value(LuventoTypeColorTemperature), lightness);
    case LuventoTypeX:
    case LuventoTypeY:
      return ColourOfXy(value(LuventoTypeX), value(LuventoTypeY), lightness);
    default:
      return ColourOfChannels(value(LuventoTypeRed), value(LuventoTypeGreen), value(LuventoTypeBlue),
                              value(LuventoTypeWhite), lightness);
  }
}
