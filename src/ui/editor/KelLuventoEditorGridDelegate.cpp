#include "ui/editor/KelLuventoEditorGridDelegate.h"

#include "resources/StringTable.h"
#include "ui/editor/KelLuventoEditorGridModel.h"
#include "ui/editor/LuventoEditTabbedComboBoxWnd.h"

CKelLuventoEditorGridDelegate::CKelLuventoEditorGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* CKelLuventoEditorGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const {
  if (index.column() != CKelLuventoEditorGridModel::kRights) {
    editor_ = QStyledItemDelegate::createEditor(parent, option, index);
    return editor_;
  }
  auto* list = new CLuventoEditTabbedComboBoxWnd(parent);
  list->SetChoiceList(QString::fromStdString(LoadResourceString(IDS_RIGHTS_CHOICE_LIST)), 0, 1, false);
  // Picking a choice ends the edit with it, as a drop-down list cell does.
  connect(list, &QComboBox::activated, this, [this, list](int) {
    emit const_cast<CKelLuventoEditorGridDelegate*>(this)->commitData(list);
    emit const_cast<CKelLuventoEditorGridDelegate*>(this)->closeEditor(list);
  });
  editor_ = list;
  return list;
}

void CKelLuventoEditorGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (editor_ == editor) editor_ = nullptr;
  QStyledItemDelegate::destroyEditor(editor, index);
}

void CKelLuventoEditorGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* list = qobject_cast<CLuventoEditTabbedComboBoxWnd*>(editor)) {
    list->SetKey(index.data(Qt::EditRole).toString());
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void CKelLuventoEditorGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                 const QModelIndex& index) const {
  if (auto* list = qobject_cast<CLuventoEditTabbedComboBoxWnd*>(editor)) {
    model->setData(index, list->Key(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}
