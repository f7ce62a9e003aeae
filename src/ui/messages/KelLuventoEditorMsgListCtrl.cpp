#include "ui/messages/KelLuventoEditorMsgListCtrl.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

#include "platform/StrPrintf.h"
#include "platform/Utf8.h"
#include "support/RegistryAccess.h"
#include "ui/common/KelContextMenuKey.h"
#include "ui/messages/KelLuventoEditorMsgListModel.h"

namespace {

constexpr const char* kSettingsSection = "LuventoMsgWindow";
constexpr const char* kShowLastValue = "Visible";
constexpr int kColumnWidths[] = {50, 150, 1000};

}  // namespace

CKelLuventoEditorMsgListCtrl::CKelLuventoEditorMsgListCtrl(int controlId, CRegistryAccess* userStore, QWidget* parent,
                                                           const IClock& clock)
    : QTableView(parent),
      model_(new CKelLuventoEditorMsgListModel(this)),
      userStore_(userStore),
      clock_(clock),
      controlId_(controlId),
      menu_(new QMenu(this)),
      copy_(new QAction(QStringLiteral("&Copy"), this)) {
  setModel(model_);
  copy_->setShortcut(QKeySequence::Copy);
  copy_->setShortcutContext(Qt::WidgetShortcut);
  addAction(copy_);
  menu_->addAction(copy_);
  connect(copy_, &QAction::triggered, this, &CKelLuventoEditorMsgListCtrl::CopySelectedLines);
}

// The selected lines as they are shown (number, time, text separated by tabs), in the
// list's order; the current line when none is selected.
QString CKelLuventoEditorMsgListCtrl::SelectedLinesText() const {
  QList<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows << index.row();
  if (rows.isEmpty() && currentIndex().isValid()) rows << currentIndex().row();
  std::sort(rows.begin(), rows.end());
  QStringList lines;
  for (int row : rows) {
    QStringList fields;
    for (int column = 0; column < model_->columnCount(); ++column)
      fields << model_->index(row, column).data().toString();
    lines << fields.join('\t');
  }
  return lines.join('\n');
}

void CKelLuventoEditorMsgListCtrl::CopySelectedLines() {
  const QString text = SelectedLinesText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void CKelLuventoEditorMsgListCtrl::OpenContextMenu(const QPoint& globalPos) {
  copy_->setEnabled(!SelectedLinesText().isEmpty());
  menu_->exec(globalPos);
}

void CKelLuventoEditorMsgListCtrl::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // The Menu key was taken on its press.
  if (!CKelContextMenuKey::IsFromKeyboard(*event)) OpenContextMenu(event->globalPos());
}

void CKelLuventoEditorMsgListCtrl::keyPressEvent(QKeyEvent* event) {
  if (CKelContextMenuKey::Opens(*event)) {
    event->accept();
    const QRect row = currentIndex().isValid() ? visualRect(currentIndex()) : QRect();
    OpenContextMenu(viewport()->mapToGlobal(row.isValid() ? row.bottomLeft() : QPoint(0, 0)));
    return;
  }
  QTableView::keyPressEvent(event);
}

void CKelLuventoEditorMsgListCtrl::Setup(std::uint16_t maximum, COLORREF defaultColour) {
  // A report list: fixed rows without row headers, headers that do not sort.
  setSortingEnabled(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

  maximum_ = maximum;
  model_->SetDefaultColour(defaultColour);

  for (int column = 0; column < 3; ++column) setColumnWidth(column, kColumnWidths[column]);

  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  // The text column is wider than any bar; its end is not worth a scroll bar.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  ReadShowLastMessage();
}

COLORREF CKelLuventoEditorMsgListCtrl::GetDefaultColour() const { return model_->GetDefaultColour(); }

void CKelLuventoEditorMsgListCtrl::ReadShowLastMessage() {
  if (!userStore_) return;
  // Without a stored choice the newest line is shown: a list that hides what just
  // happened is no use to someone watching the boxes.
  std::string text = userStore_->ReadText(kSettingsSection, kShowLastValue, "1;");
  unsigned value = 0;
  if (!text.empty() && std::sscanf(text.c_str(), "%u;", &value) == 1) showLastMessage_ = value != 0;
}

void CKelLuventoEditorMsgListCtrl::SetShowLastMessage(bool show) {
  showLastMessage_ = show;
  if (userStore_)
    userStore_->WriteText(kSettingsSection, std::string_view(kShowLastValue),
                          std::string_view(StrPrintf("%u;", show ? 1u : 0u)));
}

bool CKelLuventoEditorMsgListCtrl::IsAtEnd() const {
  const QScrollBar* bar = verticalScrollBar();
  return bar->value() >= bar->maximum();
}

void CKelLuventoEditorMsgListCtrl::AddMessage(const std::string& text, COLORREF colour) {
  // A list at its end follows its new lines; one scrolled back to read stays where it is,
  // unless "Show last message" asks for the newest line always.
  const bool follow = showLastMessage_ || IsAtEnd();
  // Checked before each new row, so the list settles at maximum + 1 rows.
  int rows = model_->rowCount();
  if (rows > maximum_) {
    int k = maximum_;
    do {
      model_->RemoveFirst();
      ++k;
      rows = model_->rowCount();
    } while (k <= rows);
  }
  model_->Append(std::make_unique<CKelLuventoEditorMessage>(nextNumber_++, Utf8Truncate(text, kMaxTextChars), clock_,
                                                            colour));
  if (follow) scrollToBottom();
  viewport()->update();
}

void CKelLuventoEditorMsgListCtrl::ClearMessages() {
  nextNumber_ = 1;
  model_->Clear();
}

void CKelLuventoEditorMsgListCtrl::closeEvent(QCloseEvent* event) {
  ClearMessages();
  QTableView::closeEvent(event);
}
