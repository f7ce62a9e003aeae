/*
 * Gives in-place renaming a frameless CKelBoundedLineEdit limited to
 * CLuventoInstallationDialogData::kTextLimit, filled through ShowText with the item's edit text
 * and fully selected, so typing replaces the whole name; any other editor type falls back to the
 * base delegate.
 */
#include "ui/shell/GroupTreeNameDelegate.h"

#include "app/LuventoDocUserInterface.h"
#include "ui/common/KelBoundedLineEdit.h"

QWidget* CGroupTreeNameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* edit = new CKelBoundedLineEdit(CLuventoInstallationDialogData::kTextLimit, parent);
  edit->setFrame(false);
  return edit;
}

void CGroupTreeNameDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* edit = qobject_cast<CKelBoundedLineEdit*>(editor)) {
    edit->ShowText(index.data(Qt::EditRole).toString());
    edit->selectAll();
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}
