#pragma once
// The editor's top-level window: menus, two toolbars, the status bar with the user pane,
// the message bar at the bottom and, between them, the group tree on the left and the
// right pane (the start view, or the view the tree asks for). It drives the 50 ms timer,
// asks before quitting and keeps its placement in the user store.
//
// The frame does not own the document, the application model, the settings stores or
// the station: the application makes them and hands them in. Who is logged in, the rules
// of its own commands and the routing of every command are the core's
// (CLuventoLoggedInUser, CLuventoShellCommands, CLuventoCommandRouter); the frame builds
// the windows around them and forwards.
#include <QMainWindow>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/CommandIds.h"
#include "app/LuventoCommandRouter.h"
#include "platform/Guid.h"

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QSplitter;
class QTimer;
class QToolBar;
class QUrl;
class CGroupTreeView;
class CLuventoEditHelp;
class CLuventoEditLoginHint;
class CLuventoEditPaneCycle;
class CLuventoEditPaneFocusMark;
class CLuventoEditTreePaneWidth;
class CLuventoEditUserPane;
class CKelLuventoEditorDoc;
class CKelLuventoEditorMsgCommands;
class CKelLuventoEditorMsgListBar;
class CKelUtilAuthPort;
class CLuventoEditAppModel;
class CLuventoLoggedInUser;
class CLuventoMessageOutput;
class CLuventoShellCommands;
class CRegistryAccess;


class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // Makes the right pane for an installation selected in the tree.
  using RightPaneFactory = std::function<QWidget*(QWidget* parent, CKelLuventoEditorDoc&, const GUID& installation)>;
  // Asks the quit question; gives QMessageBox::Yes or another button.
  using QuestionHook = std::function<int(const QString& text)>;
  // Opens a document with the desktop's default viewer; true when it could.
  using OpenUrlHook = std::function<bool(const QUrl& url)>;

  // The show commands the application may pass to ShowFrame.
  static constexpr int kShowNormal = 1;
  static constexpr int kShowMinimized = 2;
  static constexpr int kShowMaximized = 3;
  static constexpr int kTimerInterval = 50;
  // The group tree's width until its names or the user ask for another.
  static constexpr int kTreeWidth = 200;

  // loginPort: the station user's login port, null without a station user.
  // messages: takes the message bar while the frame lives (may be null).
  CMainFrame(CKelLuventoEditorDoc& doc, CLuventoEditAppModel& app, CRegistryAccess& userStore,
             CKelUtilAuthPort* loginPort, CLuventoMessageOutput* messages, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // --- What the application sets ----------------------------------------------------
  void SetRightPaneFactory(RightPaneFactory factory) { rightPaneFactory_ = std::move(factory); }
  // "Projects...": enabled only while the user holds the edit right and this is set.
  void SetOpenOrganizer(std::function<void()> open);
  // "Version...": enabled only while this is set.
  void SetShowAbout(std::function<void()> show);
  // The manual "Help..." opens (the settings' help document).
  void SetHelpDocument(std::string path);
  // The "AskForQuit" setting; asking until set.
  void SetAskForQuit(bool ask) { askForQuit_ = ask; }
  // The close of a stop signal or of the session's end: as the user's quit, without the
  // quit question.
  void CloseWithoutQuestions();
  bool IsClosingWithoutQuestions() const { return withoutQuestions_; }
  void SetQuestionHook(QuestionHook hook) { questionHook_ = std::move(hook); }
  void SetOpenUrlHook(OpenUrlHook hook);
  // Shows the frame with the application's show command (the stored one is not used).
  void ShowFrame(int showCommand);

  // --- Panes --------------------------------------------------------------------------
  CGroupTreeView& GroupTree() const { return *tree_; }
  CKelLuventoEditorMsgListBar& MessageBar() const { return *bar_; }
  CKelLuventoEditorMsgCommands& MessageCommands() const { return *msgCommands_; }
  CLuventoEditHelp& Help() const { return *help_; }
  // F6 from pane to pane, and the frame around the pane with the keyboard.
  CLuventoEditPaneCycle& PaneCycle() const { return *paneCycle_; }
  CLuventoEditPaneFocusMark& PaneFocusMark() const { return *focusMark_; }
  CLuventoEditTreePaneWidth& TreePaneWidth() const { return *treeWidth_; }
  QWidget* RightPane() const { return rightPane_; }
  // Whether the right pane is still the start view.
  bool IsStartViewShown() const;
  // Takes the pane over and deletes the one it replaces; a null pane changes nothing.
  void ReplaceRightPane(QWidget* pane);
  // The installation's pane from the factory; without a factory the pane stays.
  void ShowInstallationPane(const GUID& installation);
  // What the document's user interface needs of the tree.
  GUID GetSelectedInstallation() const;
  void RedrawGroupTree();
  void SelectInstallation(const GUID& installation);

  // --- Messages -----------------------------------------------------------------------
  void AddSystemMessage(const std::string& text, std::uint32_t colour);
  void AddLuventoMessage(const std::string& text, std::uint32_t colour);

  // --- Commands -----------------------------------------------------------------------
  // The action that carries the command id; null for an unknown id.
  QAction* Action(unsigned id) const;
  bool IsCommandEnabled(unsigned id) const;
  // Runs the command when its rule holds now; false when it did not run.
  bool ExecuteCommand(unsigned id);
  // Runs the command later, from the event loop, under the same rule.
  void PostCommand(unsigned id);
  // Enables and checks every action by its rule.
  void UpdateCommandUI();
  // The context menu registered under the name ("ProjectNodeMenu", "InstallationMenu",
  // "GroupAddressMenu", "AccessRightsMenu"); null for an unknown name.
  QMenu* ContextMenu(const QString& name) const;
  // Opens the named context menu at the screen point; tests replace the opening.
  void ShowContextMenu(const QString& name, const QPoint& globalPos);
  // Opens a menu a node made itself, under a name the hook sees.
  void ShowOwnMenu(const QString& name, QMenu* menu, const QPoint& globalPos);
  using PopupHook = std::function<void(const QString& name, QMenu* menu, const QPoint& globalPos)>;
  void SetPopupHook(PopupHook hook) { popupHook_ = std::move(hook); }
  // The drop-down menus of the menu bar, in order ("&File" first).
  QList<QMenu*> Menus() const;
  QToolBar& MainToolBar() const { return *mainToolBar_; }
  QToolBar& SecondToolBar() const { return *secondToolBar_; }

  // --- Timer --------------------------------------------------------------------------
  // One tick: the document's packets, sequences and archive, then the station packets,
  // then whatever the application adds (the MQTT gateway and the control page).
  void Tick();
  void SetTickHook(std::function<void()> hook) { tickHook_ = std::move(hook); }
  // The status bar's pane of what serves the project beside the window (broker, page).
  void SetServersStatus(const QString& text);
  QString ServersStatus() const;
  // Kills a running timer and starts it with the interval; 0 only stops it.
  void StartTimer(int intervalMs);
  // A fade's requests keep their own pace between the ticks: the next one is waited for.
  void ArmFadeTimer();
  bool IsTimerActive() const;

  // --- User ---------------------------------------------------------------------------
  const std::string& GetLoggedInUser() const;
  QString UserPaneText() const;

  // --- Placement ----------------------------------------------------------------------
  // Whether a stored placement was applied at creation.
  bool WasPlacementRestored() const { return placementRestored_; }
  void WritePlacement();

 signals:
  // The close was accepted; the application ends.
  void FrameClosed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void CreateCommandTargets();
  QAction* AddAction(unsigned id, const QString& text, ILuventoCommandTarget& target);
  void CreateMenus();
  void CreateToolBars();
  void CreateStatusBar();
  void CreateContextMenus();
  void CreateClientArea();
  void CreatePaneCycle();
  void RestorePlacement();
  void RestoreBarState();
  void SaveBarState();
  QAction* PaneAction(unsigned id) const;
  void ShowLoggedInUser();
  void UserLogin();
  void UserLogout();
  void PrintSetup();
  void RefreshTitle();

  CKelLuventoEditorDoc& doc_;
  CLuventoEditAppModel& app_;
  CRegistryAccess& userStore_;
  CLuventoMessageOutput* messages_;

  QSplitter* splitter_ = nullptr;
  CGroupTreeView* tree_ = nullptr;
  QWidget* rightPane_ = nullptr;
  QWidget* startView_ = nullptr;
  CKelLuventoEditorMsgListBar* bar_ = nullptr;
  CKelLuventoEditorMsgCommands* msgCommands_ = nullptr;
  CLuventoEditHelp* help_ = nullptr;
  CLuventoEditPaneCycle* paneCycle_ = nullptr;
  CLuventoEditPaneFocusMark* focusMark_ = nullptr;
  CLuventoEditTreePaneWidth* treeWidth_ = nullptr;
  CLuventoEditUserPane* userPane_ = nullptr;
  QLabel* serversPane_ = nullptr;
  std::function<void()> tickHook_;
  QToolBar* mainToolBar_ = nullptr;
  QToolBar* secondToolBar_ = nullptr;
  QList<QMenu*> menus_;
  QTimer* timer_ = nullptr;
  QTimer* fadeTimer_ = nullptr;
  std::map<unsigned, QAction*> actions_;
  std::unique_ptr<CLuventoLoggedInUser> user_;
  std::unique_ptr<CLuventoEditLoginHint> loginHint_;
  std::unique_ptr<CLuventoShellCommands> shellCommands_;
  // The right pane's and the message bar's commands live in their own actions.
  std::unique_ptr<CLuventoCommandFunctions> paneCommands_;
  std::unique_ptr<CLuventoCommandFunctions> barCommands_;
  CLuventoCommandRouter router_;
  std::map<QString, QMenu*> contextMenus_;
  std::unique_ptr<QPrinter> printer_;

  RightPaneFactory rightPaneFactory_;
  bool askForQuit_ = true;
  QuestionHook questionHook_;
  PopupHook popupHook_;

  bool placementRestored_ = false;
  bool withoutQuestions_ = false;
};
