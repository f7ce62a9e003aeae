#pragma once
// A top-level window's placement, taken from the widget and given back to it.
#include "platform/WindowPlacement.h"

class QWidget;

// The show command and the normal rectangle of the window (minimised and maximised
// positions are not kept: -1); no numbers of the window's own.
CWindowPlacement PlacementOf(const QWidget& window);
// Moves the window to the placement's normal rectangle. An empty rectangle cannot be a
// window's: it is refused (false) and the window stays where it is.
bool ApplyNormalRect(QWidget& window, const CWindowPlacement& placement);
// Where a window goes without a stored placement: centred on the window it is opened
// from (on its screen without one), kept on that screen.
void CentreOn(QWidget& window, const QWidget* over);
