#pragma once
// Prints the data point grid as it is shown: the header row and every row with the
// columns in their on-screen proportions, scaled to the page width, as many pages as
// the rows need.
#include <vector>

class QAbstractItemModel;
class QPainter;
class QPrinter;
class QRectF;

class CKelLuventoEditorGridPrinter {
 public:
  // widths: the on-screen widths of the model's columns. Returns the number of pages,
  // 0 when the printer could not be opened.
  static int Print(const QAbstractItemModel& model, const std::vector<int>& widths, QPrinter& printer);

 private:
  static void PrintRow(QPainter& painter, const QAbstractItemModel& model, int row, const std::vector<double>& columns,
                       double top, double height);
};
