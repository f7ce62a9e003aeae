/*
 * Forwards to the station user's owner; with a null user there is no sink, and Forward answers
 * E_UNEXPECTED.
 */
#include "station/LuventoEditStationListener.h"

#include "station/LuventoEditStationUser.h"

CLuventoEditStationListener::CLuventoEditStationListener(CLuventoEditStationUser* owner)
    : owner_(owner ? owner->GetOwner() : nullptr) {}
