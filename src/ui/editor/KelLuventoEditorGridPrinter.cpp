/*
 * Lays the grid's columns across the page in proportion to the given widths, then draws page after
 * page, each starting with the bold header row and holding as many model rows as fit beneath it.
 * Print works out the column edges, row height and rows per page once, and PrintRow draws one
 * row's cells from the model's display text, shading the header row and column 0.
 */
#include "ui/editor/KelLuventoEditorGridPrinter.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <numeric>

int CKelLuventoEditorGridPrinter::Print(const QAbstractItemModel& model, const std::vector<int>& widths,
                                        QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  // Clamped to at least 1 so empty or all-zero widths never divide by zero. With widths 40, 160,
  // 200 on a 1000-pixel page the edges are 0, 100, 500, 1000.
  const double total = std::max(1, std::accumulate(widths.begin(), widths.end(), 0));
  std::vector<double> columns;  // the left edge of each column, then the right edge
  double x = 0;
  for (int w : widths) {
    columns.push_back(x);
    x += page.width() * w / total;
  }
  columns.push_back(x);
  const double rowHeight = QFontMetricsF(painter.font(), &printer).height() * 1.6;
  // One row's height is kept for the header, and at least one data row fits even on a tiny page. A
  // 1000-high page with rows of 30 gives 33 - 1 = 32 rows.
  const int rowsPerPage = std::max(1, static_cast<int>(page.height() / rowHeight) - 1);

  int pages = 0;
  // The pages == 0 test makes an empty model still print one page with its header row.
  for (int first = 0; pages == 0 || first < model.rowCount(); first += rowsPerPage) {
    if (pages > 0) printer.newPage();
    ++pages;
    PrintRow(painter, model, -1, columns, 0, rowHeight);
    const int last = std::min(model.rowCount(), first + rowsPerPage);
    // The +1 places the first data row below the header row at top 0.
    for (int row = first; row < last; ++row) PrintRow(painter, model, row, columns, (row - first + 1) * rowHeight, rowHeight);
  }
  painter.end();
  return pages;
}

// Row -1 is the header row.
void CKelLuventoEditorGridPrinter::PrintRow(QPainter& painter, const QAbstractItemModel& model, int row,
                                            const std::vector<double>& columns, double top, double height) {
  QFont font = painter.font();
  // The painter's font carries over from the previous row, so bold is set for every row, not only
  // the header.
  font.setBold(row < 0);
  painter.setFont(font);
  for (std::size_t c = 0; c + 1 < columns.size(); ++c) {
    const QRectF cell(columns[c], top, columns[c + 1] - columns[c], height);
    if (row < 0 || c == 0) painter.fillRect(cell, QColor(0xE8, 0xEC, 0xF2));
    painter.drawRect(cell);
    const int column = static_cast<int>(c);
    const QString text = row < 0 ? model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()
                                 : model.data(model.index(row, column), Qt::DisplayRole).toString();
    painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
  }
}
