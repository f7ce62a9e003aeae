#include "ui/messages/KelLuventoEditorMsgListCtrl.h"

#include <QCloseEvent>
#include <QHeaderView>

#include <cstdio>

#include "platform/StrPrintf.h"
#include "platform/Utf8.h"
#include "support/RegistryAccess.h"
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
      controlId_(controlId) {
  setModel(model_);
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
  std::string text = userStore_->ReadText(kSettingsSection, kShowLastValue, "0;");
  unsigned value = 0;
  if (!text.empty() && std::sscanf(text.c_str(), "%u;", &value) == 1) showLastMessage_ = value != 0;
}

void CKelLuventoEditorMsgListCtrl::SetShowLastMessage(bool show) {
  showLastMessage_ = show;
  if (userStore_)
    userStore_->WriteText(kSettingsSection, std::string_view(kShowLastValue),
                          std::string_view(StrPrintf("%u;", show ? 1u : 0u)));
}

void CKelLuventoEditorMsgListCtrl::AddMessage(const std::string& text, COLORREF colour) {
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
  if (showLastMessage_) scrollToBottom();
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
