#pragma once
// The editor's working view in the right pane: one row per data point of the
// installation selected in the group tree, with its name, value, unit, access rights and
// description, edited in place. It follows the main document as an observer: it shows an
// installation when told so, empties itself with the project, redraws a changed value.
//
// Its commands (QActions carrying their command ids) run only while their enabling
// rule holds, whether they come from a menu, a key or a direct call.
#include <QTableView>

#include <cstdint>
#include <map>
#include <vector>

#include "app/CommandIds.h"
#include "app/MvcObserver.h"
#include "platform/Guid.h"

class QAction;
class QMenu;
class QPrinter;
class QTimer;
class CKelLuventoEditorDoc;
class CKelLuventoEditorGridDelegate;
class CKelLuventoEditorGridModel;
class CLuventoDataPoint;
class CLuventoEditAppModel;
class CLuventoInstallation;
class CRegistryAccess;

class CKelLuventoEditorView final : public QTableView, public CMvcObserver {
  Q_OBJECT

 public:
  // Attaches to the document (as its observer) and shows the installation, if any.
  // app: the edit right (none without it); userStore: the column widths (the defaults
  // without it).
  CKelLuventoEditorView(QWidget* parent, CKelLuventoEditorDoc& document, const GUID& installation,
                        CLuventoEditAppModel* app, CRegistryAccess* userStore);
  // Stores the column widths and leaves the document's observers.
  ~CKelLuventoEditorView() override;

  // IObserver: update messages 2, 4, 6, 7 and 50 of the document.
  void OnUpdate(ISubject* subject, IMessage* message) override;

  QAction* Action(unsigned id) const;
  bool IsCommandEnabled(unsigned id) const;
  // False when the rule does not hold (nothing was done).
  bool OnCommand(unsigned id);
  // Enables the actions by their rules: when a menu opens and on the 50 ms timer.
  void UpdateCommandUI();

  // The context menu for the current cell: the Rights menu in the Rights column, the
  // Read/Write menu in the row-header column, the colour menu in the other columns of the
  // red, green, blue and white rows; null elsewhere. Opened by the right button's release,
  // Shift+F10 and the Menu key; Write also runs from Ctrl+Return in any cell.
  QMenu* ContextMenuForCurrentCell() const;
  // The grid as shown, onto any printer (a PDF file in tests).
  int PrintGrid(QPrinter& printer) const;

  CKelLuventoEditorGridModel& GridModel() const { return *model_; }
  CKelLuventoEditorGridDelegate& GridDelegate() const { return *delegate_; }
  // The "Sequence name" cell offers the files of this folder.
  void SetSequenceDirectory(const std::string& directory);
  const GUID& GetInstallationGid() const;
  // The selected rows (0-based model rows) in the order they were selected.
  std::vector<int> SelectedRows() const;
  std::vector<int> ColumnWidths() const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The grid's keys for the clipboard commands and Delete go through the commands'
  // rules (the table's own copy would bypass the edit right).
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  // A click into the row-header column selects whole rows.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;

 private:
  void SetUpGrid();
  void MakeActions();
  QAction* MakeAction(unsigned id, const QString& text);
  void DetachDocument();
  bool MayEdit() const;
  bool CurrentIsDataCell() const;
  bool CurrentIsColourRow() const;
  bool MayPickColour() const;

  void CommitPendingEdit();
  void OpenContextMenuFromKeyboard();
  void SendSelectedDataPoints();
  bool SendAndReport(CLuventoInstallation& installation, const GUID& sent,
                     const std::vector<const CLuventoDataPoint*>& reported);
  void PickColour();
  void SetSelectedAccess(std::uint32_t access);
  void CopyCells() const;
  void PasteCells();
  void ClearCells();
  void FilePrint();
  void FilePrintPreview();

  CKelLuventoEditorDoc* document_;
  CLuventoEditAppModel* app_;
  CRegistryAccess* userStore_;
  CKelLuventoEditorGridModel* model_;
  CKelLuventoEditorGridDelegate* delegate_;
  std::map<unsigned, QAction*> actions_;
  QMenu* rightsMenu_;
  QMenu* rowHeaderMenu_;
  QMenu* colourMenu_;
  QTimer* commandTimer_;
  bool initialised_ = false;
};
