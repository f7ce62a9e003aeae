#pragma once
// What a group shows, by one rule: on when any member is on (its lightness above 0);
// its lightness and its colour those of the members when they agree, else "mixed";
// unavailable only when every member is unavailable. The values are judged over the
// members that are available (a dead box does not make a group mixed), over all of them
// while none is.
#include <optional>
#include <vector>

#include "model/InstallationColour.h"

class CLuventoInstallation;

struct CLuventoGroupState {
  int members = 0;
  bool on = false;
  bool available = false;
  std::optional<double> lightness;           // none: "mixed" (or no members)
  std::optional<InstallationColour> colour;  // none: "mixed" (or no members)
  bool operator==(const CLuventoGroupState&) const = default;
};

// An installation is available while it is connected and its last request was carried out.
bool IsInstallationAvailable(const CLuventoInstallation& installation);

CLuventoGroupState GroupStateOf(const std::vector<const CLuventoInstallation*>& members);
