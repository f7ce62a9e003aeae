#pragma once
// The organizer's commands are among the editor's command ids.
#include "app/CommandIds.h"
