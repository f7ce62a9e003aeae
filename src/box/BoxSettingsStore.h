#pragma once
// The box settings in the user's "Luvento Settings": the ten parameter names, the two
// time-outs and the bound on open connections.
#include "box/BoxSettings.h"

class CRegistryAccess;

// Missing values take their defaults; with writeBack every value is written at once with
// the value in effect, as the editor does at start.
CLuventoBoxSettings ReadBoxSettings(CRegistryAccess& userStore, bool writeBack);
