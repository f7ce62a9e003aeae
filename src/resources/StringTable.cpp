/*
 * Maps each resource id to its text through one map that is built on the first lookup.
 * LoadResourceString is the only way in. It hands back a reference into that map, or into a shared
 * empty string when the map has no entry for the id. Both objects are function-local statics that
 * are never changed after they are built, so a returned reference stays valid for the rest of the
 * program. Texts that hold % conversions are printf-style formats, and the caller supplies their
 * arguments.
 */
#include "resources/StringTable.h"

#include <unordered_map>

namespace {

// Because the map is a function-local static, it is built once, on the first call, and the
// language makes that first construction thread-safe. A caller that runs during static
// initialisation of another file still gets a fully built map.
const std::unordered_map<unsigned, std::string>& Table() {
  // Each id should appear once: if an id were listed twice, only one of its texts would be kept,
  // and which one is unspecified. Texts with conversions need matching argument types: %s takes a
  // C string, %d an int, %ld a long, %zu a size_t, and %08X an unsigned written as eight
  // upper-case hex digits, so 255 gives 000000FF. Some texts are split apart by whoever reads
  // them. The rights choice list holds one "number, tab, label" pair per line. The document
  // template holds fields separated by line feeds, and its second field is empty.
  static const std::unordered_map<unsigned, std::string> table = {
      {IDS_CONNECTION_TERMINATED, "Luvento server connection terminated"},
      {IDS_CONNECTION_ESTABLISHED, "Luvento server connection established"},
      {IDS_PROJECT_LOCKED, "Current project is locked!"},
      {IDS_DELETE_INSTALLATION, "Delete installation '%s'?"},
      {IDS_LUVENTOEDITSELECTIONCOMBOBOX, "LUVENTOEDITSELECTIONCOMBOBOX"},
      {IDS_SEQDIR_EMPTY, "Warning: The name of the sequence directory is empty!"},
      {IDS_SEQDIR_NOT_EXIST, "Warning: The sequence directory '%s' not exist!."},
      {IDS_SEQDIR_NOT_DIRECTORY, "Warning: '%s' is no sequence directory."},
      {IDS_RIGHTS_CHOICE_LIST, "0\t None\n1\t Read\n2\t Write\n3\t Read/Write\n"},
      {IDS_MSG_COLUMN_NO, "No."},
      {IDS_MSG_COLUMN_TIME, "Time"},
      {IDS_MSG_COLUMN_TEXT, "Text"},

      {IDS_DP_RED, "Red"},
      {IDS_DP_RED_DESC, "Red as %"},
      {IDS_DP_GREEN, "Green"},
      {IDS_DP_GREEN_DESC, "Green as %"},
      {IDS_DP_BLUE, "Blue"},
      {IDS_DP_BLUE_DESC, "Blue as %"},
      {IDS_DP_WHITE, "White"},
      {IDS_DP_WHITE_DESC, "White as %"},
      {IDS_DP_COLORTEMP, "Color temperature"},
      {IDS_DP_COLORTEMP_DESC, "Color temperature [2000...10000] Kelvin"},
      {IDS_DP_ACV, "ACV"},
      {IDS_DP_ACV_DESC, "Circadian effect as %"},
      {IDS_DP_LIGHTNESS, "Lightness"},
      {IDS_DP_LIGHTNESS_DESC, "Lightness as %"},
      {IDS_DP_X, "X"},
      {IDS_DP_X_DESC, "x-coordinate in the color triangle as \u2030 [150...700]"},
      {IDS_DP_Y, "Y"},
      {IDS_DP_Y_DESC, "y-coordinate in the color triangle as \u2030 [150...700]"},
      {IDS_DP_EXT, "Ext"},
      {IDS_DP_EXT_DESC, "Start additional functions in server"},
      {IDS_DP_STARTSEQ, "Start sequence"},
      {IDS_DP_STARTSEQ_DESC, "Starts the sequence"},
      {IDS_DP_SEQNAME, "Sequence name"},
      {IDS_DP_SEQNAME_DESC, "Name of the sequence"},

      {IDS_ERR_CREATE_INSTALLATION, "Error: Failed to create installation!"},
      {IDS_BOX_INIT_FAILED, "[%s]: Fehler aufgetreten beim Initialisieren der Verbindung"},
      {IDS_BOX_GET, "[%s]: GET %s"},
      {IDS_BOX_FAILED, "[%s]: %s"},
      {IDS_BOX_HTTP_STATUS, "[%s]: HTTP %ld"},
      {IDS_INSTALLATION_JOINED, "Installation '%s' created and connected: the project stays connected."},
      {IDS_INSTALLATION_NOT_JOINED,
       "Error: Installation '%s' created but not connected: the project is no longer connected."},
      {IDS_BOX_DROPPED, "[%s]: the box is not answering; request dropped: GET %s"},
      {IDS_FADE_SENT, "[%s]: fade over %s s: %d requests"},
      {IDS_FADE_ENDED, "[%s]: fade ended after %s s: %d requests"},

      {IDS_SEQ_LOAD_FAILED, "Error occurred while loading the sequence '%s'!"},
      {IDS_SEQ_LOADED, "Sequence '%s': %d entries loaded"},
      {IDS_SEQ_STARTED, "Sequence '%s' started"},
      {IDS_SEQ_STOPPED, "Sequence '%s' stopped"},
      {IDS_SEQ_RESUMED, "Sequence '%s' resumed on '%s': it was running when the project was saved"},
      {IDS_SEQ_NOT_RESUMED,
       "Error: Sequence '%s' was running on '%s' when the project was saved and could not be "
       "started again."},

      {IDS_PROJECT_FILE_DAMAGED, "Error: The project file could not be read; it was kept as '%s'."},
      {IDS_PROJECT_FILE_UNREADABLE,
       "Error: The project file '%s' could not be read (%s); it will be kept aside before the project is saved."},
      {IDS_PROJECT_FILE_NOT_KEPT,
       "Error: The damaged project file '%s' could not be kept as '%s' (%s); it is not overwritten, the project "
       "was not saved."},
      {IDS_PROJECT_SAVE_FAILED, "Error: The project could not be saved to '%s': %s"},
      {IDS_PROJECT_SAVED_AGAIN, "The project is saved to '%s' again; no change was lost."},
      {IDS_SAVE_TRIED_AGAIN, " (tried again until it succeeds)"},
      {IDS_BOX_CHECK_FAILED, "[%s]: not answering: %s"},
      {IDS_BOX_CREDENTIALS_REFUSED, "credentials refused (401)"},
      {IDS_BOX_NO_ANSWER, "no answer: "},
      {IDS_BOX_REACHED_AGAIN, "[%s]: reached again"},
      {IDS_PROJECT_RECORD_FAILED, "Error: The project record could not be stored (0x%08X)."},
      {IDS_REPORT_COPY_FAILED, "Error: The report copy '%s' could not be written: %s"},
      {IDS_PROJECT_LOCK_FAILED, "Error: The project could not be locked: %s"},
      {IDS_PROJECT_FILE_UNREADABLE_SERVICE,
       "Error: The project file '%s' could not be read (%s); it is left in place and the service ends."},
      {IDS_VALUE_NOT_A_NUMBER, "Error: '%s' refused: %s is not a number."},
      {IDS_SEQ_NAME_TOO_LONG, "Error: '%s' refused: a sequence name of %zu bytes is longer than %zu bytes."},
      {IDS_URL_CONTROL_CHARACTERS, "The address holds control characters (a line break, a tab); remove them."},
      {IDS_PROJECT_DUPLICATE_GID, "Duplicate GID %s (first at line %ld)"},
      {IDS_PROJECT_DATA_POINT_TYPE_UNKNOWN,
       "Error: The project file '%s', line %ld: data point '%s' has the unknown type %d; a new data point takes its "
       "place."},

      {IDS_MSG_BAR_TITLE, "Messages"},
      {IDS_MSG_TAB_LUVENTO, "Luvento"},
      {IDS_MSG_TAB_SYSTEM, "System"},
      {IDS_OLE_INIT_FAILED, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
      {IDS_DOC_TEMPLATE,
       "Tavrin Luvento editor\n\nKelLuvento\nKelLuvento Files (*.kelovra)\n.kelovra\nKelLuventoEditor.Document\n"
       "KelLuvento Document"},
      {IDS_APP_TITLE, "Luvento editor"},
      {IDS_TEMPDIR_EMPTY, "Error: The name of the temporary directory is empty."},
      {IDS_TEMPDIR_NOT_EXIST, "Error: The temporary directory '%s'  does'nt exist."},
      {IDS_TEMPDIR_NOT_DIRECTORY, "Error: '%s' is not a directory."},
      {IDS_TEMPDIR_CREATE_FILE, "Error occurred when creating a file in the directory '%s'."},
      {IDS_TEMPDIR_DELETE_FILE, "Error occurred when deleting a file in the directory '%s'."},
      {IDS_TEMPDIR_TEMP_NAME, "Error occurred during creating a temporary file name."},
      {IDS_TEMPDIR_READ_ONLY, "Error: The temporary directory '%s' is read only."},
      {IDS_STATION_UNAVAILABLE, "The station of the visualisation suite cannot be reached; the Luvento editor ends."},
      {IDS_ABOUT_VERSION, "Tavrin Luvento editor,\nVersion %s"},

      {IDS_PRJMGR_COLUMN_VALUE, "Value"},
      {IDS_PRJMGR_TITLE, "Luvento project organizer"},
      {IDS_PRJMGR_TAB_GENERAL, "General"},
      {IDS_PRJMGR_PROP_NAME, "Project name"},
      {IDS_PRJMGR_PROP_AUTHOR, "Author"},
      {IDS_PRJMGR_PROP_CREATED, "Created"},
      {IDS_PRJMGR_PROP_MODIFIED, "Last modified"},
      {IDS_PRJMGR_COLUMN_PROPERTY, "Property"},
      {IDS_PRJMGR_DELETE_QUESTION, "Delete project '%s'?"},
      {IDS_PRJMGR_PROP_DESCRIPTION, "Description"},
      {IDS_PRJMGR_CREATE_NAME_INVALID, "Error! Cannot create project:\nName '%s' is invalid!"},
      {IDS_PRJMGR_CREATE_NAME_IN_USE, "Error! Cannot create project:\nProject '%s' already exists!"},
      {IDS_PRJMGR_DELETE_IN_USE, "Error! Cannot delete project:\nProject '%s' already used!"},
      {IDS_PRJMGR_DELETE_NOT_FOUND, "Error! Cannot delete project:\nProject '%s' not found!"},
      {IDS_PRJMGR_DELETE_LOCKED, "Error! Cannot delete project:\nProject '%s' is locked!"},
      {IDS_PRJMGR_ERROR, "Error"},
      {IDS_PRJMGR_NOT_FOUND, "Project not found!"},
      {IDS_PRJMGR_IN_USE, "Current project already used by another application."},
      {IDS_PRJMGR_LOCKED, "The project is locked!"},
      {IDS_PRJMGR_RENAME_NAME_INVALID, "The name is invalid!"},
      {IDS_PRJMGR_RENAME_NAME_IN_USE, "The name is already in use!"},
      {IDS_PRJMGR_CREATE_FAILED, "Fehler aufgetreten beim Erzeugen des Projektes"},

      {IDS_GRID_COLUMN_NO, "No."},
      {IDS_GRID_COLUMN_DESIGNATION, "Designation"},
      {IDS_GRID_COLUMN_UNIT, "Unit"},
      {IDS_GRID_COLUMN_RIGHTS, "Rights"},

      {IDS_REPORT_TITLE, "Report"},

      {IDS_TREE_PROJECT, "Luvento project"},
      {IDS_TREE_NO_PROJECT, "No project opened!"},
      {IDS_USER_REGISTERED, "Registered user:"},
      {IDS_USER_NOT_REGISTERED, "Not registered"},
      {IDS_QUIT_QUESTION, "Quit Luvento editor?"},
  };
  // Returned by reference: the static outlives every caller, so no lookup copies the map.
  return table;
}

}  // namespace

// Each call searches the map again. An unknown id, 0 included, gives the empty string rather than
// an error, so a text that is not in the map shows as blank output.
const std::string& LoadResourceString(unsigned id) {
  // One shared empty string, static so that the reference returned for an unknown id never
  // dangles.
  static const std::string empty;
  auto it = Table().find(id);
  // Both Table() calls return the same map, so comparing the found iterator with that map's end is
  // valid.
  return it == Table().end() ? empty : it->second;
}
