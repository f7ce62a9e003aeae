#pragma once
// Renaming a node in place: typing stays within the bound the installation dialog keeps,
// and a longer name read from the file is shown whole and can only be shortened.
#include <QStyledItemDelegate>

class CGroupTreeNameDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
};
