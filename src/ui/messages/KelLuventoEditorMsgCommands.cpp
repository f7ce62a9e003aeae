/*
 * Wraps the message bar's menu commands as QActions, each tagged with its command id through
 * setData so that Action can find it again by id. Triggering an action runs a handler that acts on
 * the bar or its active list only while the bar is visible, then calls UpdateCommandUI.
 * UpdateCommandUI works out every enabled and checked state from the bar, its active list and the
 * message output. The bar's own close button is routed through the show-list action, so hiding the
 * bar that way also stores its visibility, which ApplyStoredVisibility reads back.
 */
#include "ui/messages/KelLuventoEditorMsgCommands.h"

#include <QAction>

#include <cstdio>

#include "messages/LuventoMessageOutput.h"
#include "platform/StrPrintf.h"
#include "support/RegistryAccess.h"
#include "ui/messages/KelLuventoEditorMsgListBar.h"
#include "ui/messages/KelLuventoEditorMsgListCtrl.h"

namespace {

// Section and value name under which ToggleMessageList writes the bar's visibility and
// ApplyStoredVisibility reads it.
constexpr const char* kBarSection = "MsgBar";
constexpr const char* kBarValue = "KelLuventoEditor";

}  // namespace

CKelLuventoEditorMsgCommands::CKelLuventoEditorMsgCommands(CKelLuventoEditorMsgListBar& bar,
                                                           CRegistryAccess* userStore, CLuventoMessageOutput* output,
                                                           QObject* parent)
    : QObject(parent),
      bar_(bar),
      userStore_(userStore),
      output_(output),
      showList_(MakeAction(ID_VIEW_MESSAGE_LIST, "&Message list", true)),
      deleteList_(MakeAction(ID_DELETE_MESSAGE_LIST, "&Delete message list", false)),
      showLast_(MakeAction(ID_SHOW_LAST_MESSAGE, "&Show last message", true)) {
  connect(showList_, &QAction::triggered, this, &CKelLuventoEditorMsgCommands::ToggleMessageList);
  connect(deleteList_, &QAction::triggered, this, &CKelLuventoEditorMsgCommands::DeleteMessageList);
  connect(showLast_, &QAction::triggered, this, &CKelLuventoEditorMsgCommands::ToggleShowLastMessage);
  // Closing by the bar's button runs the show-list toggle, which hides the bar and stores 0; when
  // the bar already counts as hidden nothing is triggered, so the toggle cannot show it again.
  connect(&bar_, &CKelLuventoEditorMsgListBar::CloseRequested, this, [this] {
    if (bar_.IsBarVisible()) showList_->trigger();
  });
  // The save-telegrams action exists only with an output, so output_ is non-null whenever
  // ToggleSaveTelegrams or its line in UpdateCommandUI runs.
  if (output_) {
    saveTelegrams_ = MakeAction(ID_SAVE_TELEGRAMS, "Save Luvento &telegrams", true);
    connect(saveTelegrams_, &QAction::triggered, this, &CKelLuventoEditorMsgCommands::ToggleSaveTelegrams);
  }
  UpdateCommandUI();
}

QAction* CKelLuventoEditorMsgCommands::MakeAction(unsigned id, const char* text, bool checkable) {
  // Parented to this object, so the actions are deleted with it.
  auto* action = new QAction(QString::fromUtf8(text), this);
  action->setData(id);
  action->setCheckable(checkable);
  return action;
}

QAction* CKelLuventoEditorMsgCommands::Action(unsigned id) const {
  // A linear search over the four actions that skips a missing save-telegrams action; the first
  // one with a matching id wins.
  for (QAction* a : {showList_, deleteList_, showLast_, saveTelegrams_})
    if (a && a->data().toUInt() == id) return a;
  return nullptr;
}

void CKelLuventoEditorMsgCommands::UpdateCommandUI() {
  const bool visible = bar_.IsBarVisible();
  CKelLuventoEditorMsgListCtrl* active = bar_.ActiveList();
  showList_->setEnabled(true);
  showList_->setChecked(visible);
  deleteList_->setEnabled(visible);
  // Show-last needs a visible bar and a list in the active tab; its check mark follows that list's
  // flag and is cleared otherwise.
  showLast_->setEnabled(visible && active);
  showLast_->setChecked(visible && active && active->GetShowLastMessage());
  if (saveTelegrams_) saveTelegrams_->setChecked(output_->IsArchiving());
}

void CKelLuventoEditorMsgCommands::ToggleMessageList() {
  // The new state is the inverse of IsBarVisible, so a docked bar whose frame is not yet on screen
  // counts as shown and gets hidden.
  const bool show = !bar_.IsBarVisible();
  bar_.setVisible(show);  // the frame lays itself out again
  if (userStore_)
    userStore_->WriteText(kBarSection, std::string_view(kBarValue), std::string_view(StrPrintf("%u;", show ? 1u : 0u)));
  UpdateCommandUI();
}

void CKelLuventoEditorMsgCommands::DeleteMessageList() {
  CKelLuventoEditorMsgListCtrl* active = bar_.ActiveList();
  if (bar_.IsBarVisible() && active) active->ClearMessages();
  UpdateCommandUI();
}

void CKelLuventoEditorMsgCommands::ToggleShowLastMessage() {
  CKelLuventoEditorMsgListCtrl* active = bar_.ActiveList();
  if (bar_.IsBarVisible() && active) active->SetShowLastMessage(!active->GetShowLastMessage());
  UpdateCommandUI();
}

void CKelLuventoEditorMsgCommands::ToggleSaveTelegrams() {
  output_->ToggleArchiving();
  UpdateCommandUI();
}

void CKelLuventoEditorMsgCommands::ApplyStoredVisibility() {
  if (!userStore_) return;
  std::string text = userStore_->ReadText(kBarSection, kBarValue, "");
  unsigned value = 0;
  // Exactly one number must convert: an empty or unreadable text leaves the bar as it is, and any
  // nonzero number shows it.
  if (std::sscanf(text.c_str(), "%u;", &value) != 1) return;
  bar_.setVisible(value != 0);
  UpdateCommandUI();
}
