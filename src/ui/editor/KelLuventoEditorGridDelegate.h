#pragma once
// The cell controls of the data point grid: a text edit for the text columns and the
// tabbed drop-down list for the Rights column. It remembers the control that is open,
// so that the view can commit a pending edit before the document saves.
#include <QPointer>
#include <QStyledItemDelegate>

class CKelLuventoEditorGridDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit CKelLuventoEditorGridDelegate(QObject* parent = nullptr);

  // The cell control being edited, or null.
  QWidget* OpenEditor() const { return editor_; }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  mutable QPointer<QWidget> editor_;
};
