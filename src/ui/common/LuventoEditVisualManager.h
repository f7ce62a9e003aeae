#pragma once
// The editor's flat visual style, installed once on the application so that every
// window and dialog shares it.
#include <QColor>

class QApplication;

class CLuventoEditVisualManager {
 public:
  // Fusion style, a light flat palette and the style sheet of group boxes and bars.
  static void Install(QApplication& app);
  // The background of group-box titles, taken by every CKelDialog.
  static QColor GroupTitleBackground();
  static QColor Accent();
  // Where the keyboard is: the focused pane's frame and the grid's current cell. Amber, so
  // that it shows on white and on the accent of a selection alike.
  static QColor FocusMark();
};
