#pragma once
// The project organizer's window: a modeless top-level window beside the main window
// with its menu, the project list above the selected project's record, and its stored
// placement. It owns the organizer's document and answers the document's questions
// (message boxes, dialogs, wait cursor, closing).
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "app/MvcObserver.h"
#include "organizer/LuventoEditPrjMgrDoc.h"
#include "organizer/LuventoEditPrjMgrUserInterface.h"

class QAction;
class QSplitter;
class QTimer;
class CLuventoEditAppModel;
class CLuventoEditPrjMgrVisAllProcessView;
class CLuventoEditPrjMgrVisPrjPropGeneral;
class CRegistryAccess;

// What the organizer is given by the application.
struct CLuventoEditPrjMgrSurroundings {
  CLuventoEditAppModel* app = nullptr;
  // The component's root object; when empty, the application model's.
  ComPtr<IUnknown> root;
  // The user settings store ("ProjectManagerPlacement"); may be null.
  CRegistryAccess* userSettings = nullptr;
  // Brought to the front when the organizer closes.
  QPointer<QWidget> mainWindow;
  // The Help menu's two commands, shared with the main window.
  std::function<void()> showHelp;
  std::function<void()> showAbout;
};

class CLuventoEditPrjMgrFrameWnd : public QMainWindow, public CMvcObserver, public ILuventoEditPrjMgrUserInterface {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 400;
  static constexpr int kMinHeight = 300;
  static constexpr int kDefaultListHeight = 200;

  explicit CLuventoEditPrjMgrFrameWnd(CLuventoEditPrjMgrSurroundings surroundings, QWidget* parent = nullptr);
  ~CLuventoEditPrjMgrFrameWnd() override;

  // Shows the window as its stored placement says (normal or maximised).
  void ShowPlaced();

  CLuventoEditPrjMgrDoc& GetDocument() { return *doc_; }
  CLuventoEditPrjMgrVisAllProcessView* GetProjectList() const { return list_; }
  CLuventoEditPrjMgrVisPrjPropGeneral* GetPropertyList() const { return properties_; }
  QSplitter* GetSplitter() const { return splitter_; }
  QAction* GetCommand(unsigned id) const;

  // Every command's rule, evaluated when a menu opens and on the 50 ms timer.
  void UpdateCommands();
  // Runs the command only while its rule holds: menus, keys and posted commands alike.
  void RunCommand(unsigned id);

  // The document's notifications: a changed list is read again once the notifying
  // command has returned.
  void OnUpdate(ISubject* subject, IMessage* message) override;

  // ILuventoEditPrjMgrUserInterface
  int ShowMessageBox(const std::string& text, BoxKind kind) override;
  bool RunNewProjectDialog(const CreateProjectFn& create) override;
  bool RunRenameDialog(CLuventoEditPrjMgrRenameTask& task) override;
  void SetWaitCursor(bool on) override;
  void CloseOrganizer() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildMenu();
  QAction* AddCommand(QMenu* menu, const QString& text, unsigned id);
  bool IsFrameCommand(unsigned id) const;
  void ReloadProjects();
  void RestorePlacement();
  void WritePlacement();
  void StopObserving();

  CLuventoEditPrjMgrSurroundings surroundings_;
  std::unique_ptr<CLuventoEditPrjMgrDoc> doc_;
  QSplitter* splitter_ = nullptr;
  CLuventoEditPrjMgrVisAllProcessView* list_ = nullptr;
  CLuventoEditPrjMgrVisPrjPropGeneral* properties_ = nullptr;
  QTimer* commandTimer_ = nullptr;
  std::map<unsigned, QAction*> commands_;
  bool observing_ = false;
  bool maximised_ = false;
  // The list's height from the placement, applied once the window has its size.
  int pendingListHeight_ = kDefaultListHeight;
  bool shown_ = false;
  // The projects before "New" made one; set until the list was read again.
  std::optional<std::set<GUID>> projectsBeforeNew_;
};
