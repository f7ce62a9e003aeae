#pragma once
// The cell controls of the data point grid: a text edit for the text columns and the
// tabbed drop-down list for the Rights column. It remembers the control that is open,
// so that the view can commit a pending edit before the document saves. The value of
// "Sequence name" is typed or picked from the files of the sequence directory.
#include <QPointer>
#include <QStyledItemDelegate>

#include <string>

class CKelLuventoEditorGridDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit CKelLuventoEditorGridDelegate(QObject* parent = nullptr);

  // The cell control being edited, or null.
  QWidget* OpenEditor() const { return editor_; }
  // Where the sequence files are; none: the name is only typed.
  void SetSequenceDirectory(std::string directory) { sequenceDirectory_ = std::move(directory); }
  // Sequence files offered in the list; a folder of more offers these and says so.
  static constexpr std::size_t kMaxOffered = 256;

  // The current cell of a grid with the keyboard is framed in the focus colour.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  QWidget* CreateSequenceNameEditor(QWidget* parent) const;

  mutable QPointer<QWidget> editor_;
  std::string sequenceDirectory_;
};
