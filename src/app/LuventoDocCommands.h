#pragma once
// The main document's commands are among the editor's command ids.
#include "app/CommandIds.h"
