/*
 * Fills a non-editable combo box from tab-separated lines. Each item keeps its shown text, its
 * trimmed key as item data, and its full column list under a private role. The item delegate hands
 * painting back to DrawItem, which reads that column list when all columns are shown.
 */
#include "ui/editor/LuventoEditTabbedComboBoxWnd.h"

#include <QPainter>
#include <QStyle>

#include "ui/editor/LuventoEditTabbedItemDelegate.h"

CLuventoEditTabbedComboBoxWnd::CLuventoEditTabbedComboBoxWnd(QWidget* parent) : QComboBox(parent) {
  setProperty("controlId", kControlId);
  setEditable(false);  // a drop-down list: only the listed choices
  setItemDelegate(new CLuventoEditTabbedItemDelegate(*this));
}

void CLuventoEditTabbedComboBoxWnd::SetChoiceList(const QString& choiceList, int keyColumn, int textColumn,
                                                  bool showAllColumns) {
  clear();
  showAllColumns_ = showAllColumns;
  for (const QString& line : choiceList.split('\n', Qt::SkipEmptyParts)) {
    const QStringList columns = line.split('\t');
    // A line with too few columns for either index is skipped: "7" alone, with key column 0 and
    // text column 1, adds nothing.
    if (keyColumn >= columns.size() || textColumn >= columns.size()) continue;
    const QString shown = showAllColumns ? columns.join('\t') : columns[textColumn].trimmed();
    addItem(shown, columns[keyColumn].trimmed());
    setItemData(count() - 1, columns, kColumnsRole);
  }
  // Nothing is preselected; a caller chooses an item with SetKey.
  setCurrentIndex(-1);
}

bool CLuventoEditTabbedComboBoxWnd::SetKey(const QString& key) {
  // Keys are stored trimmed, so " 3 " finds the item whose key column read "3". A missing key
  // gives -1, which also clears the selection.
  const int found = findData(key.trimmed());
  setCurrentIndex(found);
  return found >= 0;
}

QString CLuventoEditTabbedComboBoxWnd::Key() const { return currentIndex() >= 0 ? currentData().toString() : QString(); }

void CLuventoEditTabbedComboBoxWnd::DrawItem(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= count()) return;
  const bool selected = option.state & QStyle::State_Selected;
  painter->save();
  painter->fillRect(option.rect, selected ? option.palette.color(QPalette::Highlight) : palette().color(QPalette::Base));
  painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::black));
  // Tabbed text: each column starts at its own tab stop across the item's width.
  const QStringList columns =
      showAllColumns_ ? index.data(kColumnsRole).toStringList() : QStringList{index.data(Qt::DisplayRole).toString()};
  // Columns share the width evenly: a 300-pixel item with three columns gives 100-pixel cells,
  // each narrowed by 2 for a margin. The max avoids dividing by zero when the list is empty.
  const int columnWidth = option.rect.width() / std::max<int>(1, static_cast<int>(columns.size()));
  QRect cell = option.rect.adjusted(2, 0, 0, 0);
  for (const QString& column : columns) {
    cell.setWidth(columnWidth - 2);
    painter->drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, column.trimmed());
    cell.translate(columnWidth, 0);
  }
  if (option.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = option.rect;
    focus.backgroundColor = selected ? option.palette.color(QPalette::Highlight) : palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
  }
  painter->restore();
}
