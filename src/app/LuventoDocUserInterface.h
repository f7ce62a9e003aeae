#pragma once
// What the main document asks of the windows: message boxes, its dialogs, the group
// tree's selection and the report window. The windows implement it; tests answer it.
#include <cstdint>
#include <string>

#include "platform/Guid.h"

// The installation settings dialog's fields; the room as shown, 1 to 8.
struct CLuventoInstallationDialogData {
  // Characters a user may type into each text: in the dialog and renaming in the tree.
  static constexpr int kTextLimit = 40;
  std::string name;
  std::string url;
  std::string userName;
  std::string password;
  std::uint32_t room = 1;
  bool allRooms = false;
};

class ILuventoDocUserInterface {
 public:
  enum class BoxKind { Warning, YesNoQuestion, Stop };
  enum Answer : int { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

  virtual ~ILuventoDocUserInterface() = default;

  virtual int ShowMessageBox(const std::string& text, BoxKind kind) = 0;
  // Each dialog returns true for OK; the fields come back changed only then.
  virtual bool EditInstallationSettings(CLuventoInstallationDialogData& data) = 0;
  virtual bool EditLuventoSettings(bool& connectAtStart) = 0;
  // Bytes and megabytes (0: unlimited), as the application keeps them.
  virtual bool EditArchiveSettings(std::uint32_t& maxFileSize, std::uint32_t& maxArchiveSizeMB) = 0;
  virtual bool EditProjectProperties(std::string& author, std::string& description) = 0;
  // The installation selected in the group tree; null when none is.
  virtual GUID GetSelectedInstallation() const = 0;
  virtual void RedrawGroupTree() = 0;
  // Selects the installation's node (a new one); nothing where there is no tree.
  virtual void SelectInstallation(const GUID&) {}
  virtual void OpenReport(const std::string& reportFile) = 0;
  // Ends the program with the exit code.
  virtual void Quit(int exitCode) = 0;
};
