#pragma once
// The menu commands around the message bar, each a QAction carrying its command id:
// "Show message list" (32784), "Delete message list" (32787), "Show last message"
// (32788) of the main frame, and the application's "Save Luvento telegrams into file"
// (32806). The frame calls UpdateCommandUI whenever a menu opens and on its timer; a
// command whose rule does not hold does nothing, however it was triggered.
#include <QObject>

#include "app/CommandIds.h"

class QAction;
class CKelLuventoEditorMsgListBar;
class CLuventoMessageOutput;
class CRegistryAccess;

class CKelLuventoEditorMsgCommands final : public QObject {
  Q_OBJECT

 public:

  // Without a message output there is no 32806 action.
  CKelLuventoEditorMsgCommands(CKelLuventoEditorMsgListBar& bar, CRegistryAccess* userStore,
                               CLuventoMessageOutput* output, QObject* parent = nullptr);

  // The action of the command id, or null.
  QAction* Action(unsigned id) const;
  void UpdateCommandUI();
  // At frame creation: a stored "%u;" shows or hides the bar; anything else keeps it as
  // it is.
  void ApplyStoredVisibility();

 private:
  QAction* MakeAction(unsigned id, const char* text, bool checkable);
  void ToggleMessageList();
  void DeleteMessageList();
  void ToggleShowLastMessage();
  void ToggleSaveTelegrams();

  CKelLuventoEditorMsgListBar& bar_;
  CRegistryAccess* userStore_;
  CLuventoMessageOutput* output_;
  QAction* showList_;
  QAction* deleteList_;
  QAction* showLast_;
  QAction* saveTelegrams_ = nullptr;
};
