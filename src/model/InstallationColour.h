#pragma once
// The colour an installation shows at a glance: what its box was last told, mixed into one
// sRGB value. The four channels are mixed (white adds to all three) unless the colour
// temperature or the x/y point was written last; lightness scales the result.
#include <cstdint>

class CLuventoInstallation;

struct InstallationColour {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const InstallationColour&) const = default;
};

InstallationColour ColourOf(const CLuventoInstallation& installation);
// The parts, for callers that hold the numbers only (percent, Kelvin, per mille).
InstallationColour ColourOfChannels(double red, double green, double blue, double white, double lightness);
InstallationColour ColourOfTemperature(double kelvin, double lightness);
InstallationColour ColourOfXy(double xPerMille, double yPerMille, double lightness);
