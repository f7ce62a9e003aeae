#pragma once
// What a playing sequence tells its owner (the main document) after a step reached the
// box: the new values go to the station, the changed data points to the views. A step
// with a fade time has its values glide there through the owner's fades.
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/LuventoValueReports.h"

class CLuventoInstallation;

class ILuventoSequenceOwner : public ILuventoValueReports {
 public:
  // The (quantity, value) pairs glide over `duration` instead of jumping; false when they
  // cannot (no fades here, the box not connected): the step then jumps.
  virtual bool FadeTo(CLuventoInstallation&, const std::vector<std::pair<int, std::int32_t>>&,
                      std::chrono::milliseconds) {
    return false;
  }
  // The next step cuts the fade of the one before where it stands.
  virtual void EndFade(const GUID&) {}
};
