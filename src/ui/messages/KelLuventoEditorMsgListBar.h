#pragma once
// The message bar docked at the bottom of the main frame: a tab window with the
// "Luvento" list (traffic with the boxes) and the "System" list (the program's own
// reports). The frame forwards the application's messages here.
#include <QDockWidget>

#include "app/CommandIds.h"
#include "model/LuventoBoxHost.h"
#include "platform/Clock.h"

class QTabWidget;
class CKelLuventoEditorMsgListCtrl;
class CRegistryAccess;

class CKelLuventoEditorMsgListBar final : public QDockWidget, public ILuventoMessageOutput {
  Q_OBJECT

 public:
  static constexpr int kLuventoListId = 3;
  static constexpr int kSystemListId = 2;

  CKelLuventoEditorMsgListBar(CRegistryAccess* userStore, QWidget* parent = nullptr,
                              const IClock& clock = SystemClock::Instance());

  void AddLuventoMessage(const std::string& text, COLORREF colour) override;
  void AddSystemMessage(const std::string& text, COLORREF colour) override;

  CKelLuventoEditorMsgListCtrl& LuventoList() { return *luvento_; }
  CKelLuventoEditorMsgListCtrl& SystemList() { return *system_; }
  // The list in the active tab; null when that tab holds none.
  CKelLuventoEditorMsgListCtrl* ActiveList() const;
  QTabWidget& Tabs() { return *tabs_; }

  // Shown, or would be shown with the frame.
  bool IsBarVisible() const;

  // Lines of a list the bar has room for when it first docks; the user's height is kept
  // with the frame's docking state.
  static constexpr int kShownLines = 6;
  QSize sizeHint() const override;

 signals:
  // The bar's own close button: the frame hides it through "Show message list", which
  // also remembers the state.
  void CloseRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QTabWidget* tabs_;
  CKelLuventoEditorMsgListCtrl* luvento_;
  CKelLuventoEditorMsgListCtrl* system_;
};
