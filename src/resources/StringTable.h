#pragma once
// The program's numbered resource texts, kept in one place.
#include <string>

enum StringId : unsigned {
  IDS_CONNECTION_TERMINATED = 145,
  IDS_CONNECTION_ESTABLISHED = 146,
  IDS_PROJECT_LOCKED = 150,
  IDS_LUVENTOEDITSELECTIONCOMBOBOX = 186,
  IDS_DELETE_INSTALLATION = 257,
  IDS_SEQDIR_EMPTY = 228,
  IDS_SEQDIR_NOT_EXIST = 229,
  IDS_SEQDIR_NOT_DIRECTORY = 230,
  IDS_RIGHTS_CHOICE_LIST = 512,
  IDS_MSG_COLUMN_NO = 600,
  IDS_MSG_COLUMN_TIME = 601,
  IDS_MSG_COLUMN_TEXT = 602,

  // Names and descriptions of an installation's data points.
  IDS_DP_RED = 1001,
  IDS_DP_RED_DESC,
  IDS_DP_GREEN,
  IDS_DP_GREEN_DESC,
  IDS_DP_BLUE,
  IDS_DP_BLUE_DESC,
  IDS_DP_WHITE,
  IDS_DP_WHITE_DESC,
  IDS_DP_COLORTEMP,
  IDS_DP_COLORTEMP_DESC,
  IDS_DP_ACV,
  IDS_DP_ACV_DESC,
  IDS_DP_LIGHTNESS,
  IDS_DP_LIGHTNESS_DESC,
  IDS_DP_X,
  IDS_DP_X_DESC,
  IDS_DP_Y,
  IDS_DP_Y_DESC,
  IDS_DP_EXT,
  IDS_DP_EXT_DESC,
  IDS_DP_STARTSEQ,
  IDS_DP_STARTSEQ_DESC,
  IDS_DP_SEQNAME,
  IDS_DP_SEQNAME_DESC,

  IDS_ERR_CREATE_INSTALLATION = 1100,
  IDS_BOX_INIT_FAILED,
  IDS_BOX_GET,

  // Loading and playing colour sequences.
  IDS_SEQ_LOAD_FAILED = 1120,
  IDS_SEQ_LOADED,
  IDS_SEQ_STARTED,
  IDS_SEQ_STOPPED,

  // The message bar and its two tabs.
  IDS_MSG_BAR_TITLE = 149,
  IDS_MSG_TAB_LUVENTO = 248,
  IDS_MSG_TAB_SYSTEM = 249,

  // The main document's own reports.
  IDS_PROJECT_FILE_DAMAGED = 1140,
};

// The text of a resource string; an empty text for an unknown id.
const std::string& LoadResourceString(unsigned id);
