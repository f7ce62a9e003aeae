/*
 * Shows one installation's data points in a table, follows the document as an observer, and turns
 * menu commands and keys into changes of those data points. Every command has an id: MakeAction
 * wires each QAction to OnCommand, and IsCommandEnabled gates both the action and OnCommand
 * itself. A 50 ms timer and each menu's aboutToShow keep the enabled states current. Cell edits,
 * pasting, clearing and Rights choices all go through the grid model's setData. Write and the
 * colour dialog send data points to the box through SendAndReport, which reports the values to the
 * station once the box has taken them.
 */
#include "ui/editor/KelLuventoEditorView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

#include <algorithm>
#include <set>

#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoEditAppModel.h"
#include "app/UpdateMessage.h"
#include "model/LuventoInstallation.h"
#include "platform/StrPrintf.h"
#include "suite/SuiteIds.h"
#include "ui/common/KelContextMenuKey.h"
#include "ui/common/KelMessageBox.h"
#include "ui/editor/KelLuventoEditorColumnWidths.h"
#include "ui/editor/KelLuventoEditorGridDelegate.h"
#include "ui/editor/KelLuventoEditorGridModel.h"
#include "ui/editor/KelLuventoEditorGridPrinter.h"
#include "ui/editor/LuventoEditColourDialog.h"

namespace {

// Enabled states depend on the clipboard, the current cell and the edit right, so they are polled
// at this interval rather than followed.
constexpr int kCommandTimerMs = 50;
// Sends the selected rows from any cell, also while a value is being typed.
const QKeySequence kWriteKey(Qt::CTRL | Qt::Key_Return);

}  // namespace

CKelLuventoEditorView::CKelLuventoEditorView(QWidget* parent, CKelLuventoEditorDoc& document, const GUID& installation,
                                             CLuventoEditAppModel* app, CRegistryAccess* userStore)
    : QTableView(parent),
      document_(&document),
      app_(app),
      userStore_(userStore),
      model_(new CKelLuventoEditorGridModel(document, [this] { return MayEdit(); }, this)),
      delegate_(new CKelLuventoEditorGridDelegate(this)),
      rightsMenu_(new QMenu(this)),
      rowHeaderMenu_(new QMenu(this)),
      colourMenu_(new QMenu(this)),
      commandTimer_(new QTimer(this)) {
  // Removed again in DetachDocument, which the destructor calls.
  document_->AddObserver(this);
  SetUpGrid();
  MakeActions();
  // A null GUID leaves the grid with no rows until the document sends kShowInstallation.
  if (!installation.IsNull()) model_->ShowInstallation(installation);
  connect(commandTimer_, &QTimer::timeout, this, &CKelLuventoEditorView::UpdateCommandUI);
  commandTimer_->start(kCommandTimerMs);
  UpdateCommandUI();
}

CKelLuventoEditorView::~CKelLuventoEditorView() {
  // The widths are saved so that the next view's SetUpGrid opens with them.
  std::vector<int> widths = ColumnWidths();
  CKelLuventoEditorColumnWidths::Widths stored{};
  std::copy_n(widths.begin(), stored.size(), stored.begin());
  CKelLuventoEditorColumnWidths::Write(userStore_, stored);
  DetachDocument();
}

void CKelLuventoEditorView::DetachDocument() {
  // Makes a second call, such as the destructor's after an earlier detach, do nothing.
  if (!document_) return;
  document_->RemoveObserver(this);
  model_->DetachDocument();
  document_ = nullptr;
}

void CKelLuventoEditorView::SetUpGrid() {
  setModel(model_);
  setItemDelegate(delegate_);
  // Column 0 carries the row numbers itself, as the grid's row-header column.
  verticalHeader()->hide();
  horizontalHeader()->setHighlightSections(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // With AnyKeyPressed, typing on a selected cell opens its editor with that key.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  // With PreventContextMenu no context menu event is delivered; mouseReleaseEvent and the keyboard
  // handler open the menus instead.
  setContextMenuPolicy(Qt::PreventContextMenu);  // the menus open on the button's release
  const CKelLuventoEditorColumnWidths::Widths widths = CKelLuventoEditorColumnWidths::Read(userStore_);
  // Applied after setModel so that the header's sections exist to be resized.
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) horizontalHeader()->resizeSection(c, widths[c]);
  initialised_ = true;
}

QAction* CKelLuventoEditorView::MakeAction(unsigned id, const QString& text) {
  auto* action = new QAction(text, this);
  action->setData(id);
  // OnCommand checks again whether the command is enabled, so a stale action state cannot run a
  // disabled command.
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  // Keyed by id so that Action and UpdateCommandUI can find it; a later action with the same id
  // replaces the earlier one in the map.
  actions_[id] = action;
  return action;
}

void CKelLuventoEditorView::MakeActions() {
  rightsMenu_->addAction(MakeAction(ID_ACCESS_NONE, QStringLiteral("None")));
  rightsMenu_->addAction(MakeAction(ID_ACCESS_READ, QStringLiteral("Read")));
  rightsMenu_->addAction(MakeAction(ID_ACCESS_WRITE, QStringLiteral("Write")));
  rightsMenu_->addAction(MakeAction(ID_ACCESS_READ_WRITE, QStringLiteral("Read/Write")));
  rowHeaderMenu_->addAction(MakeAction(ID_LUVENTO_READ, QStringLiteral("Read")));
  QAction* write = MakeAction(ID_LUVENTO_WRITE, QStringLiteral("Write"));
  write->setShortcut(kWriteKey);
  // WidgetWithChildrenShortcut lets Ctrl+Return fire while a cell editor, a child of the view, has
  // focus.
  write->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // Added to the view itself so the shortcut works without the menu being open.
  addAction(write);
  rowHeaderMenu_->addAction(write);
  colourMenu_->addAction(MakeAction(ID_LUVENTO_COLOUR, QStringLiteral("Colour...")));
  for (QMenu* menu : {rightsMenu_, rowHeaderMenu_, colourMenu_})
    connect(menu, &QMenu::aboutToShow, this, &CKelLuventoEditorView::UpdateCommandUI);

  // The edit commands work on the grid by their keys, as the frame's Edit menu does.
  const struct {
    unsigned id;
    const char* text;
    QKeySequence key;
  } edit[] = {{ID_EDIT_CUT, "Cu&t", QKeySequence::Cut},
              {ID_EDIT_COPY, "&Copy", QKeySequence::Copy},
              {ID_EDIT_PASTE, "&Paste", QKeySequence::Paste},
              {ID_EDIT_CLEAR, "Cl&ear", QKeySequence(Qt::Key_Delete)},
              {ID_FILE_PRINT, "&Print...", QKeySequence::Print},
              {ID_FILE_PRINT_PREVIEW, "Print Pre&view", QKeySequence()}};
  // These actions sit on the view rather than in a menu, so they fire only through their shortcuts
  // or a call to OnCommand with their id.
  for (const auto& e : edit) {
    QAction* action = MakeAction(e.id, QString::fromUtf8(e.text));
    action->setShortcut(e.key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
  }
}

QAction* CKelLuventoEditorView::Action(unsigned id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

bool CKelLuventoEditorView::MayEdit() const { return app_ && app_->GetMayEdit(); }

void CKelLuventoEditorView::SetSequenceDirectory(const std::string& directory) {
  delegate_->SetSequenceDirectory(directory);
}

const GUID& CKelLuventoEditorView::GetInstallationGid() const { return model_->GetInstallationGid(); }

bool CKelLuventoEditorView::CurrentIsDataCell() const {
  const QModelIndex current = currentIndex();
  // Column 0 holds the row number; only Name and the columns to its right count as data cells.
  return current.isValid() && current.column() >= CKelLuventoEditorGridModel::kName;
}

bool CKelLuventoEditorView::CurrentIsColourRow() const {
  const QModelIndex current = currentIndex();
  const CLuventoDataPoint* point = current.isValid() ? model_->GetDataPoint(current.row()) : nullptr;
  if (!point) return false;
  const int type = point->GetLuventoType();
  // White counts as a colour row, so its context menu offers the colour dialog too.
  return type == LuventoTypeRed || type == LuventoTypeGreen || type == LuventoTypeBlue || type == LuventoTypeWhite;
}

// As for editing the values it stores: the edit right and the write right on red, green
// and blue.
bool CKelLuventoEditorView::MayPickColour() const {
  const CLuventoInstallation* installation = model_->GetInstallation();
  if (!document_ || !installation || !MayEdit() || !CurrentIsColourRow()) return false;
  for (int type : {LuventoTypeRed, LuventoTypeGreen, LuventoTypeBlue})
    if (!installation->GetDataPointByType(type)->CanWrite()) return false;
  return true;
}

bool CKelLuventoEditorView::IsCommandEnabled(unsigned id) const {
  switch (id) {
    case ID_LUVENTO_COLOUR:
      return MayPickColour();
    case ID_LUVENTO_WRITE:
      // Write needs every installation to be connected, not only the one shown.
      return document_ && document_->GetInstallations().AreAllConnected();
    case ID_ACCESS_NONE:
    case ID_ACCESS_READ:
    case ID_ACCESS_WRITE:
    case ID_ACCESS_READ_WRITE:
      return MayEdit();  // the Rights commands change the data points
    case ID_EDIT_COPY:
      // Copying also needs the edit right.
      return MayEdit() && CurrentIsDataCell() && selectionModel()->hasSelection();
    case ID_EDIT_PASTE: {
      const QMimeData* clip = QApplication::clipboard()->mimeData();
      return MayEdit() && CurrentIsDataCell() && clip && clip->hasText();
    }
    case ID_EDIT_CLEAR:
      return MayEdit();
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
      return true;
    // Read and Cut always stay disabled, so their actions can never run.
    case ID_LUVENTO_READ:
    case ID_EDIT_CUT:
    default:
      return false;
  }
}

void CKelLuventoEditorView::UpdateCommandUI() {
  // Runs on every timer tick and whenever a menu is about to show.
  for (auto& [id, action] : actions_) action->setEnabled(IsCommandEnabled(id));
}

bool CKelLuventoEditorView::OnCommand(unsigned id) {
  // Shortcuts and keyPressEvent can arrive between timer ticks, so the check is repeated here.
  if (!IsCommandEnabled(id)) return false;
  switch (id) {
    case ID_LUVENTO_WRITE:
      SendSelectedDataPoints();
      break;
    case ID_LUVENTO_COLOUR:
      PickColour();
      break;
    case ID_ACCESS_NONE:
    case ID_ACCESS_READ:
    case ID_ACCESS_WRITE:
    case ID_ACCESS_READ_WRITE:
      // The access value is the id's offset from ID_ACCESS_NONE; ID_ACCESS_NONE itself gives 0.
      SetSelectedAccess(static_cast<std::uint32_t>(id - ID_ACCESS_NONE));
      break;
    case ID_EDIT_COPY:
      if (CurrentIsDataCell()) CopyCells();
      break;
    case ID_EDIT_PASTE:
      if (CurrentIsDataCell()) PasteCells();
      break;
    case ID_EDIT_CLEAR:
      if (CurrentIsDataCell()) ClearCells();
      break;
    case ID_FILE_PRINT:
      FilePrint();
      break;
    case ID_FILE_PRINT_PREVIEW:
      FilePrintPreview();
      break;
    default:
      break;
  }
  // True once the command is enabled, even when its case then did nothing, for example Copy on a
  // non-data cell.
  return true;
}

// --- Following the document ----------------------------------------------------------

void CKelLuventoEditorView::OnUpdate(ISubject*, IMessage* message) {
  // After DetachDocument every message is ignored.
  if (!document_ || !message) return;
  auto* update = static_cast<CUpdateMessage*>(message->QueryGuid(CUpdateMessage::CLSID));
  // A message that offers no CUpdateMessage is ignored.
  if (!update) return;
  switch (update->GetType()) {
    case CUpdateMessage::kProjectSelected:
    case CUpdateMessage::kSelectionLost:
      model_->SetNoRows();
      break;
    case CUpdateMessage::kShowInstallation:
      model_->ShowInstallation(update->GetFirstGuid());
      break;
    case CUpdateMessage::kAboutToSave:
      // An open editor's text is committed before the document writes its file.
      CommitPendingEdit();
      break;
    case CUpdateMessage::kDataPointChanged:
      // RedrawValue does nothing for data points of other installations.
      model_->RedrawValue(update->GetFirstGuid(), update->GetSecondGuid());
      break;
    default:
      break;
  }
}

// What the user typed into an open cell reaches the data point before the file is written.
void CKelLuventoEditorView::CommitPendingEdit() {
  QWidget* editor = delegate_->OpenEditor();
  if (!editor) return;
  // commitData hands the editor's text to the model's setData; NoHint closes the editor without
  // moving the current cell.
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// --- Rows and cells ---------------------------------------------------------------------

std::vector<int> CKelLuventoEditorView::SelectedRows() const {
  std::vector<int> rows;
  // Gives each row once, in the order it first appears across the ranges: ranges over rows 2-4 and
  // 3-5 give 2, 3, 4, 5.
  std::set<int> seen;
  for (const QItemSelectionRange& range : selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (seen.insert(row).second) rows.push_back(row);
  return rows;
}

std::vector<int> CKelLuventoEditorView::ColumnWidths() const {
  std::vector<int> widths;
  // One width per model column, column 0 included, in column order.
  for (int c = 0; c < CKelLuventoEditorGridModel::kColumnCount; ++c) widths.push_back(horizontalHeader()->sectionSize(c));
  return widths;
}

// Each selected row's data point that may be written goes to the box; what the box took
// is reported to the station. From the key, the rows of the selected cells go, with what
// is being typed into a cell stored first.
void CKelLuventoEditorView::SendSelectedDataPoints() {
  if (!document_) return;
  // Committed first so that a value still being typed is the one sent.
  CommitPendingEdit();
  for (int row : SelectedRows()) {
    CLuventoInstallation* installation = model_->GetInstallation();
    CLuventoDataPoint* point = model_->GetDataPoint(row);
    // Rows without a data point and read-only data points are skipped without a message.
    if (!installation || !point || !point->CanWrite()) continue;
    // Each row goes as its own request, reporting only its own data point.
    SendAndReport(*installation, point->GetGid(), {point});
    // The swatch follows what the box was last told (a colour temperature, a lightness).
    document_->NotifyDataPointChanged(installation->GetGid(), point->GetGid());
  }
}

// Sends the request that the data point `sent` calls for; once the box took it, each
// reported data point goes to the station with the value the request carried. False
// when no request was queued.
bool CKelLuventoEditorView::SendAndReport(CLuventoInstallation& installation, const GUID& sent,
                                          const std::vector<const CLuventoDataPoint*>& reported) {
  // The values are captured at send time, so the callback reports what the request held even if
  // the data point changes afterwards.
  struct Report {
    GUID gid;
    int type;
    Variant written;
  };
  // A person's write from the grid: the schedules that drive the installation hold back.
  if (document_) document_->PersonWrote(installation.GetGid());
  std::vector<Report> reports;
  for (const CLuventoDataPoint* point : reported)
    reports.push_back({point->GetGid(), point->GetLuventoType(),
                       point->GetKind() == DataPointKindString ? Variant(point->GetValueText())
                                                               : Variant(point->GetValue())});
  // Writes that report the same data points answer once while their request waits.
  std::string answerer = "view";
  // The key is "view" followed by the reported gids, so two writes reporting the same data points
  // share one key.
  for (const Report& report : reports) answerer += report.gid.ToString36();
  // Only the document pointer is captured; the callback never reaches through the view.
  CKelLuventoEditorDoc* document = document_;
  return installation.SendDataPoint(
      sent,
      [document, reports](bool ok, const std::vector<CLuventoBoxSentValue>& carried) {
        if (!ok) return;
        for (const Report& report : reports) {
          // The value the box carried for this type is preferred; otherwise the value captured at
          // send time is reported.
          const std::optional<double> value = SentValueOf(carried, report.type);
          document->SendValue(report.gid, 1, suite::kStatusValue, value ? Variant(*value) : report.written);
        }
      },
      answerer);
}

// Stores the picked colour into red, green, blue (and white) and sends it as one request.
void CKelLuventoEditorView::PickColour() {
  CLuventoInstallation* installation = model_->GetInstallation();
  if (!installation) return;
  const GUID installationGid = installation->GetGid();
  auto channel = [&](int type) { return installation->GetDataPointByType(type); };
  // The dialog starts from the current red, green and blue, and offers white only when White may
  // be written.
  CLuventoEditColourDialog dialog(this, channel(LuventoTypeRed)->GetValue(), channel(LuventoTypeGreen)->GetValue(),
                                  channel(LuventoTypeBlue)->GetValue(), channel(LuventoTypeWhite)->CanWrite());
  if (dialog.exec() != QDialog::Accepted) return;
  // The project may have changed while the dialog was open.
  installation = model_->GetInstallation();
  // The installation is checked again by GUID, along with the edit and write rights, because the
  // dialog runs a nested event loop.
  if (!installation || installation->GetGid() != installationGid || !MayPickColour()) return;

  const LuventoEditColourChoice choice = dialog.Choice();
  document_->PersonWrote(installationGid);
  if (choice.fadeMs > 0) {
    // The fade stores, sends and reports the colour on its way there.
    std::vector<CLuventoFadeTarget> targets{
        {LuventoTypeRed, choice.red}, {LuventoTypeGreen, choice.green}, {LuventoTypeBlue, choice.blue}};
    if (choice.setWhite) targets.push_back({LuventoTypeWhite, choice.white});
    // When FadeTo returns false, the code falls through and stores the colour at once.
    if (document_->Fades().FadeTo(*installation, targets, std::chrono::milliseconds(choice.fadeMs))) return;
  }
  std::vector<const CLuventoDataPoint*> stored;
  auto store = [&](int type, double percent) {
    CLuventoDataPoint* point = channel(type);
    point->SetValue(percent);
    stored.push_back(point);
  };
  store(LuventoTypeRed, choice.red);
  store(LuventoTypeGreen, choice.green);
  store(LuventoTypeBlue, choice.blue);
  if (choice.setWhite) store(LuventoTypeWhite, choice.white);
  // One request, sent for Red's data point, reports every stored channel.
  const bool sent = SendAndReport(*installation, channel(LuventoTypeRed)->GetGid(), stored);
  // Every channel is notified whether or not the request was queued, because the values were
  // stored either way.
  for (const CLuventoDataPoint* point : stored) document_->NotifyDataPointChanged(installationGid, point->GetGid());
  // Offline the colour is stored as an edited value is; a connected box that cannot be
  // sent the colour must not look as if it showed it.
  if (!sent && installation->IsConnected()) {
    QString text = QStringLiteral("The colour was stored but not sent to the box.");
    if (!channel(LuventoTypeWhite)->CanWrite())
      text += QStringLiteral(" The box takes red, green, blue and white only together, and White may not be written.");
    CKelMessageBox::Warning(this, QApplication::applicationDisplayName(), text);
  }
}

void CKelLuventoEditorView::SetSelectedAccess(std::uint32_t access) {
  // Acts only while the current cell is in the Rights column, then applies to every selected row,
  // even where the selected cell is in another column.
  if (!document_ || currentIndex().column() != CKelLuventoEditorGridModel::kRights) return;
  // The access goes to setData as decimal text, just as a typed edit would; an access of 3 becomes
  // "3".
  const QString text = QString::fromStdString(StrPrintf("%ld", static_cast<long>(access)));
  for (int row : SelectedRows())
    if (model_->GetDataPoint(row)) model_->setData(model_->index(row, CKelLuventoEditorGridModel::kRights), text, Qt::EditRole);
}

// The selected data cells as lines of tab-separated texts over their bounding rectangle.
void CKelLuventoEditorView::CopyCells() const {
  QModelIndexList cells = selectionModel()->selectedIndexes();
  // Column 0 is dropped, so row numbers are never copied.
  cells.erase(std::remove_if(cells.begin(), cells.end(),
                             [](const QModelIndex& i) { return i.column() < CKelLuventoEditorGridModel::kName; }),
              cells.end());
  if (cells.isEmpty()) return;
  // The bounding rectangle is found from all remaining selected cells.
  int top = cells[0].row(), bottom = top, left = cells[0].column(), right = left;
  for (const QModelIndex& i : cells) {
    top = std::min(top, i.row()), bottom = std::max(bottom, i.row());
    left = std::min(left, i.column()), right = std::max(right, i.column());
  }
  QStringList lines;
  for (int r = top; r <= bottom; ++r) {
    QStringList fields;
    for (int c = left; c <= right; ++c) {
      const QModelIndex i = model_->index(r, c);
      // Unselected cells inside the rectangle become empty fields so the shape is kept: selecting
      // (0,1) and (1,2) gives "a\t" and "\tb".
      fields << (selectionModel()->isSelected(i) ? i.data(Qt::EditRole).toString() : QString());
    }
    lines << fields.join('\t');
  }
  QApplication::clipboard()->setText(lines.join('\n'));
}

// Tab-separated lines from the clipboard, from the current cell on; cells that cannot be
// edited and cells beyond the grid are left out.
void CKelLuventoEditorView::PasteCells() {
  QString text = QApplication::clipboard()->text();
  // Without the chop, a trailing newline would make an extra empty line, which would then be
  // pasted.
  if (text.endsWith('\n')) text.chop(1);
  const QModelIndex origin = currentIndex();
  const QStringList lines = text.split('\n');
  for (int l = 0; l < lines.size(); ++l) {
    QString line = lines[l];
    // Strips the CR of lines copied with CRLF endings.
    if (line.endsWith('\r')) line.chop(1);
    const QStringList fields = line.split('\t');
    for (int f = 0; f < fields.size(); ++f) {
      // An index beyond the last row or column is invalid and is skipped by the next test.
      const QModelIndex target = model_->index(origin.row() + l, origin.column() + f);
      if (target.isValid() && (model_->flags(target) & Qt::ItemIsEditable))
        model_->setData(target, fields[f], Qt::EditRole);
    }
  }
}

// As the Delete key does: every selected data cell is stored as empty text (an empty
// value or Rights text leaves the data point as it is).
void CKelLuventoEditorView::ClearCells() {
  for (const QModelIndex& cell : selectionModel()->selectedIndexes())
    if (cell.column() >= CKelLuventoEditorGridModel::kName && (model_->flags(cell) & Qt::ItemIsEditable))
      model_->setData(cell, QString(), Qt::EditRole);
}

// --- Mouse and current cell ---------------------------------------------------------------

QMenu* CKelLuventoEditorView::ContextMenuForCurrentCell() const {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return nullptr;
  // Rights is tested first; column 0 offers Read and Write only while a document is attached; any
  // other cell of a colour row gets the colour menu.
  if (current.column() == CKelLuventoEditorGridModel::kRights) return rightsMenu_;
  if (current.column() == CKelLuventoEditorGridModel::kNo && document_) return rowHeaderMenu_;
  if (CurrentIsColourRow()) return colourMenu_;
  return nullptr;
}

void CKelLuventoEditorView::mouseReleaseEvent(QMouseEvent* event) {
  // The base handler runs first so that the current cell is the clicked one before the menu is
  // chosen.
  QTableView::mouseReleaseEvent(event);
  if (event->button() != Qt::RightButton) return;
  if (QMenu* menu = ContextMenuForCurrentCell()) menu->exec(event->globalPosition().toPoint());
}

// Shift+F10 and the Menu key open the current cell's menu below the cell.
void CKelLuventoEditorView::OpenContextMenuFromKeyboard() {
  QMenu* menu = ContextMenuForCurrentCell();
  if (!menu) return;
  // Scrolling first keeps visualRect, and so the menu's position, on screen.
  scrollTo(currentIndex());
  menu->exec(viewport()->mapToGlobal(visualRect(currentIndex()).bottomLeft()));
}

void CKelLuventoEditorView::keyPressEvent(QKeyEvent* event) {
  // While a cell is being edited, every key goes to the editor through the base class.
  if (state() != QAbstractItemView::EditingState) {
    if (CKelContextMenuKey::Opens(*event)) {
      event->accept();
      OpenContextMenuFromKeyboard();
      return;
    }
    unsigned id = 0;
    if (event->matches(QKeySequence::Copy)) id = ID_EDIT_COPY;
    else if (event->matches(QKeySequence::Paste)) id = ID_EDIT_PASTE;
    else if (event->matches(QKeySequence::Cut)) id = ID_EDIT_CUT;
    else if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) id = ID_EDIT_CLEAR;
    if (id) {
      // The key is accepted even when the command is disabled, so the base class never handles it
      // as well.
      OnCommand(id);
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

void CKelLuventoEditorView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // Entering an empty Rights cell from the same row offers "None".
  if (current.isValid() && previous.isValid() && current.row() == previous.row() &&
      current.column() == CKelLuventoEditorGridModel::kRights && model_->GetDataPoint(current.row()) &&
      current.data(Qt::EditRole).toString().isEmpty())
    model_->setData(current, QStringLiteral("0"), Qt::EditRole);
}

QItemSelectionModel::SelectionFlags CKelLuventoEditorView::selectionCommand(const QModelIndex& index,
                                                                            const QEvent* event) const {
  QItemSelectionModel::SelectionFlags flags = QTableView::selectionCommand(index, event);
  // Clicking in column 0 selects, toggles or deselects the whole row.
  if (index.isValid() && index.column() == CKelLuventoEditorGridModel::kNo &&
      (flags & (QItemSelectionModel::Select | QItemSelectionModel::Toggle | QItemSelectionModel::Deselect)))
    flags |= QItemSelectionModel::Rows;
  return flags;
}

// --- Printing ------------------------------------------------------------------------------

int CKelLuventoEditorView::PrintGrid(QPrinter& printer) const {
  return CKelLuventoEditorGridPrinter::Print(*model_, ColumnWidths(), printer);
}

void CKelLuventoEditorView::FilePrint() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) PrintGrid(printer);
}

void CKelLuventoEditorView::FilePrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer, this);
  // The preview dialog emits paintRequested whenever it needs to redraw, and the grid is printed
  // again each time.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintGrid(*p); });
  preview.exec();
}
