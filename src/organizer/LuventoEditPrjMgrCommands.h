#pragma once
// Command ids of the organizer's menu.
enum LuventoEditPrjMgrCommand : unsigned {
  ID_PRJMGR_EXIT = 32830,
  ID_PRJMGR_NEW = 32831,
  ID_PRJMGR_OPEN = 32832,
  ID_PRJMGR_RENAME = 32812,
  ID_PRJMGR_CLOSE = 32844,
  ID_PRJMGR_DELETE = 32833,
  ID_PRJMGR_HELP = 57670,
  ID_PRJMGR_ABOUT = 57664,
};
