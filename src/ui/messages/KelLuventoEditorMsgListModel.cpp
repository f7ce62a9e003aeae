/*
 * Keeps the message records in a deque, oldest first, and exposes them to a table view as rows of
 * number, time and text. Append, RemoveFirst and Clear wrap each change in Qt's begin and end
 * notifications, so attached views update only the affected rows. data answers the display,
 * foreground and alignment roles from a row's record, falling back to the default colour.
 * headerData supplies localized column titles for the horizontal header.
 */
#include "ui/messages/KelLuventoEditorMsgListModel.h"

#include <QColor>

#include "resources/StringTable.h"

namespace {

// Copies the red, green and blue channels of a COLORREF into a QColor.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

CKelLuventoEditorMsgListModel::CKelLuventoEditorMsgListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CKelLuventoEditorMsgListModel::Append(std::unique_ptr<CKelLuventoEditorMessage> record) {
  int row = static_cast<int>(records_.size());
  // The table is flat, so the parent index is invalid; the new row index is the old size, which
  // appends at the end.
  beginInsertRows({}, row, row);
  records_.push_back(std::move(record));
  endInsertRows();
}

void CKelLuventoEditorMsgListModel::RemoveFirst() {
  // An empty list returns without notifying, so no removal of a row that does not exist is
  // announced.
  if (records_.empty()) return;
  beginRemoveRows({}, 0, 0);
  records_.pop_front();
  endRemoveRows();
}

void CKelLuventoEditorMsgListModel::Clear() {
  // A model reset rather than a row removal, so views drop every row at once.
  beginResetModel();
  records_.clear();
  endResetModel();
}

const CKelLuventoEditorMessage* CKelLuventoEditorMsgListModel::Record(int row) const {
  // An out-of-range row yields null, which data treats as a row with no record.
  if (row < 0 || row >= static_cast<int>(records_.size())) return nullptr;
  return records_[static_cast<std::size_t>(row)].get();
}

int CKelLuventoEditorMsgListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int CKelLuventoEditorMsgListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant CKelLuventoEditorMsgListModel::data(const QModelIndex& index, int role) const {
  const CKelLuventoEditorMessage* record = Record(index.row());
  switch (role) {
    case Qt::DisplayRole:
      // Only an existing record has text; a column outside the three gives an empty value.
      if (!record) return {};
      switch (index.column()) {
        case ColumnNumber: return QString::fromStdString(record->GetNumberText());
        case ColumnTime: return QString::fromStdString(record->GetTimeText());
        case ColumnText: return QString::fromStdString(record->GetText());
        default: return {};
      }
    case Qt::ForegroundRole:
      // A row without a record is drawn in the default colour set by the list.
      return ToQColor(record ? record->GetColour() : defaultColour_);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

QVariant CKelLuventoEditorMsgListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  if (role != Qt::DisplayRole) return {};
  // Titles are indexed by column, in the order of the Column enum.
  static const unsigned kTitles[ColumnCount] = {IDS_MSG_COLUMN_NO, IDS_MSG_COLUMN_TIME, IDS_MSG_COLUMN_TEXT};
  if (section < 0 || section >= ColumnCount) return {};
  return QString::fromStdString(LoadResourceString(kTitles[section]));
}
