/*
 * Fixed colours shared by the style sheets, and an Install that gives the whole application the
 * Fusion style, a palette based on Fusion's own and an application-wide style sheet.
 */
#include "ui/common/LuventoEditVisualManager.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

QColor CLuventoEditVisualManager::GroupTitleBackground() { return QColor(0xE3, 0xEA, 0xF2); }
QColor CLuventoEditVisualManager::Accent() { return QColor(0x2B, 0x57, 0x9A); }
QColor CLuventoEditVisualManager::FocusMark() { return QColor(0xE0, 0x8A, 0x00); }

void CLuventoEditVisualManager::Install(QApplication& app) {
  app.setStyle(QStyleFactory::create("Fusion"));
  // The palette is taken from the style just set, so only the four roles below depart from
  // Fusion's defaults.
  QPalette p = app.style()->standardPalette();
  p.setColor(QPalette::Window, QColor(0xF5, 0xF6, 0xF7));
  p.setColor(QPalette::Button, QColor(0xEE, 0xEF, 0xF1));
  p.setColor(QPalette::Highlight, Accent());
  p.setColor(QPalette::HighlightedText, Qt::white);
  app.setPalette(p);
  app.setStyleSheet(QStringLiteral(
      "QDockWidget::title { background: %1; padding: 3px 6px; }"
      "QToolBar { border: none; spacing: 2px; }"
      "QMenu::item:selected { background: %2; color: white; }")
                        .arg(GroupTitleBackground().name(), Accent().name()));
}
