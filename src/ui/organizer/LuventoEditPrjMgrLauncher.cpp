/*
 * Creates the organizer on the first request and otherwise restores and raises the open one; the
 * destructor deletes any organizer still open.
 */
#include "ui/organizer/LuventoEditPrjMgrLauncher.h"

CLuventoEditPrjMgrLauncher::~CLuventoEditPrjMgrLauncher() { delete frame_.data(); }

CLuventoEditPrjMgrFrameWnd* CLuventoEditPrjMgrLauncher::ShowProjectOrganizer() {
  // frame_ is a QPointer, so an organizer deleted elsewhere reads as null here and a new one is
  // built.
  if (!frame_) {
    frame_ = new CLuventoEditPrjMgrFrameWnd(surroundings_);
    frame_->ShowPlaced();
  } else {
    if (frame_->isMinimized()) frame_->showNormal();
    frame_->show();
  }
  frame_->raise();
  frame_->activateWindow();
  return frame_.data();
}
