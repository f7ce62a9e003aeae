#pragma once
// The application's one way into the project organizer: at start without a project and
// from the main window's "Projects..." command. At most one organizer exists; asking
// again brings it forward.
#include <QPointer>

#include "ui/organizer/LuventoEditPrjMgrFrameWnd.h"

class CLuventoEditPrjMgrLauncher {
 public:
  explicit CLuventoEditPrjMgrLauncher(CLuventoEditPrjMgrSurroundings surroundings)
      : surroundings_(std::move(surroundings)) {}
  // An organizer still open goes with the application.
  ~CLuventoEditPrjMgrLauncher();
  CLuventoEditPrjMgrLauncher(const CLuventoEditPrjMgrLauncher&) = delete;
  CLuventoEditPrjMgrLauncher& operator=(const CLuventoEditPrjMgrLauncher&) = delete;

  // Creates the organizer (reading the project list and its placement) or raises the
  // open one.
  CLuventoEditPrjMgrFrameWnd* ShowProjectOrganizer();
  // The open organizer, or null.
  CLuventoEditPrjMgrFrameWnd* GetOrganizer() const { return frame_.data(); }

 private:
  CLuventoEditPrjMgrSurroundings surroundings_;
  QPointer<CLuventoEditPrjMgrFrameWnd> frame_;
};
