#pragma once
// The four dialogs of the main document's commands, each shown modally over the parent.
// Each returns true for OK and changes its arguments only then.
#include <cstdint>
#include <string>

#include "app/LuventoDocUserInterface.h"
#include "box/BoxSettings.h"

class QWidget;

class CLuventoEditorDialogs {
 public:
  // boxSettings: the time-outs its Test request keeps, as the installations' requests do.
  static bool EditInstallationSettings(QWidget* parent, CLuventoInstallationDialogData& data,
                                       const CLuventoBoxSettings& boxSettings = {});
  static bool EditLuventoSettings(QWidget* parent, bool& connectAtStart);
  // Bytes and megabytes (0: unlimited), as the application keeps them.
  static bool EditArchiveSettings(QWidget* parent, std::uint32_t& maxFileSize, std::uint32_t& maxArchiveSizeMB);
  static bool EditProjectProperties(QWidget* parent, std::string& author, std::string& description);
};
