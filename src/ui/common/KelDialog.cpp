/*
 * Every dialog built on CKelDialog loses the title bar's context-help button and gets the
 * group-box sheet, whose %1 and %2 take the colour names of the visual manager's title background
 * and accent.
 */
#include "ui/common/KelDialog.h"

#include "ui/common/LuventoEditVisualManager.h"

CKelDialog::CKelDialog(QWidget* parent) : QDialog(parent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setStyleSheet(GroupBoxStyleSheet());
}

QString CKelDialog::GroupBoxStyleSheet() {
  return QStringLiteral(
             "QGroupBox { border: 1px solid #B8C4D2; border-radius: 3px; margin-top: 1.4em; padding-top: 0.4em; }"
             "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px;"
             " padding: 1px 6px; background: %1; color: %2; border-radius: 2px; }")
      .arg(CLuventoEditVisualManager::GroupTitleBackground().name(), CLuventoEditVisualManager::Accent().name());
}
