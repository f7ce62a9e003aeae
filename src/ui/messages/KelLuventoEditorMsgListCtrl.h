#pragma once
// One message list of the message bar: numbered, time-stamped, coloured rows, at most
// maximum + 1 of them, the oldest dropped first.
#include <QTableView>

#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "platform/Colour.h"

class QAction;
class QMenu;
class CKelLuventoEditorMsgListModel;
class CRegistryAccess;

class CKelLuventoEditorMsgListCtrl final : public QTableView {
  Q_OBJECT

 public:
  // The user store keeps the show-last-message flag; without one it is neither read nor
  // written.
  CKelLuventoEditorMsgListCtrl(int controlId, CRegistryAccess* userStore, QWidget* parent = nullptr,
                               const IClock& clock = SystemClock::Instance());

  // Columns, styles, row limit and default colour; reads the show-last-message flag.
  void Setup(std::uint16_t maximum, COLORREF defaultColour);

  void AddMessage(const std::string& text, COLORREF colour);
  void ClearMessages();

  // Set: each new line is scrolled into view. Cleared: only a list at its end follows.
  bool GetShowLastMessage() const { return showLastMessage_; }
  // Stores the flag and writes it to the settings.
  void SetShowLastMessage(bool show);

  int GetControlId() const { return controlId_; }
  std::uint16_t GetMaximum() const { return maximum_; }
  COLORREF GetDefaultColour() const;
  CKelLuventoEditorMsgListModel& Model() { return *model_; }

  static constexpr std::size_t kMaxTextChars = 255;

  // Its context menu (Copy), opened by the right button, Shift+F10 and the Menu key.
  QMenu& ContextMenu() const { return *menu_; }
  QString SelectedLinesText() const;
  void CopySelectedLines();

 protected:
  // A close request clears the list, as the clearing command does.
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ReadShowLastMessage();
  // Scrolled to the newest line (or too short to scroll).
  bool IsAtEnd() const;
  void OpenContextMenu(const QPoint& globalPos);

  CKelLuventoEditorMsgListModel* model_;
  CRegistryAccess* userStore_;
  const IClock& clock_;
  int controlId_;
  std::uint16_t maximum_ = 1000;
  std::uint32_t nextNumber_ = 1;
  bool showLastMessage_ = true;
  QMenu* menu_;
  QAction* copy_;
};
